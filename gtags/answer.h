// One source's answer to Global, made in memory: a line per reference, "R NAME LINE PATH",
// then a line per definition, "D NAME LINE PATH IMAGE". The same however many are made at
// once, each with an Answerer of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gtags/spellings.h"
#include "lang/source_reader.h"
#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"

// A definition of the source being answered, kept until its line can be read whole.
struct Definition {
  size_t NameAt = 0;  // in the answerer's DefinitionNames
  size_t NameSize = 0;
  uint64_t Line = 0;
  uint64_t LineStart = 0;
};

// What answering a source needs, kept from one source to the next: the runtime its files are
// read through, the file, the reader, and the definitions of the source at hand. Large.
struct Answerer {
  Runtime Rt;
  TextFile Source;
  SourceReader Reader;
  const Spellings* Names = nullptr;  // the tree's, settled
  std::string_view Path;             // the source being answered, as Global named it
  bool Respell = false;              // its language ignores letter case
  std::vector<Definition> Definitions;
  std::vector<char> DefinitionNames;
  std::string* Text = nullptr;  // the answer being made
};

// Makes Answerer ready to answer through Host with the tree's settled Names.
void StartAnswerer(Answerer& answerer, Host& host, const Spellings& names);

// The answer for the source Path (its terminator not yet) into Text, which it replaces. A
// source of no reader's extension, one that cannot be read, and one that holds a NUL byte in
// its first block (no text) answer nothing.
void AnswerSource(Answerer& answerer, std::string_view path, std::string& text);
