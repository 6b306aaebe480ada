// A folder of sources for the parser's tests, made fresh and removed with everything in it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

struct Tree {
  std::string Dir;
  Tree() {
    char pattern[] = "/tmp/tolvarn-gtags-XXXXXX";
    Dir = ::mkdtemp(pattern);
  }
  ~Tree() { std::system(("rm -rf '" + Dir + "'").c_str()); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  // Name (in the folder) holding Bytes.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Dir + "/" + name, std::ios::binary) << bytes;
  }
};
