// A directory of the fuzz process's own for the files it writes for every input: in memory
// (/dev/shm) where there is one, so that thousands of rewrites a second never reach a disk, and
// under a short name, so that a source name in it fits the tool's 24-character file column.
// It is removed when the process exits; one left by a crash is empty but for the last input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Files that the exit handler removes before it removes the directory.
inline std::vector<std::string>& ScratchFiles() {
  static std::vector<std::string>* files = new std::vector<std::string>;
  return *files;
}

inline const std::string& ScratchDir() {
  static const std::string* dir = [] {
    std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/tv" : "/tmp/tv";
    pattern += "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      for (const std::string& file : ScratchFiles()) std::remove(file.c_str());
      ::rmdir(ScratchDir().c_str());
    });
    return new std::string(pattern);
  }();
  return *dir;
}

// The path of Name in the scratch directory, removed at exit.
inline std::string ScratchFile(const std::string& name) {
  std::string path = ScratchDir() + "/" + name;
  ScratchFiles().push_back(path);
  return path;
}

inline void PutScratchFile(const std::string& path, const void* bytes, size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes, 1, size, out) != size || std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}
