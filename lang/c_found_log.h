// For the readers' tests: a source read through a reader in blocks of a given size, and what
// the reader handed on written down a found a line ("f Main 3", "m New 7 class:TFoo",
// "v nCount 4 class:TFoo", "f Tidy 9 file:", "R nCount 12" for a reference), in the order
// handed on.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lang/c_reader.h"
#include "lang/found.h"
#include "lang/xbase_reader.h"

struct FoundLog {
  std::vector<std::string> Lines;
  std::vector<Found> Founds;  // the views are stale once handed on; the numbers stay good
};

inline std::string DescribeFound(const Found& found) {
  std::string text(1, found.Kind != 0 ? found.Kind : 'R');
  text += ' ';
  text += found.Name;
  text += ' ' + std::to_string(found.Line);
  if (!found.Scope.empty()) text += " class:" + std::string(found.Scope);
  if (found.FileScope) text += " file:";
  return text;
}

inline void LogFound(void* context, const Found& found) {
  FoundLog& log = *static_cast<FoundLog*>(context);
  log.Lines.push_back(DescribeFound(found));
  log.Founds.push_back(found);
}

inline ReaderSink LogSink(FoundLog& log, bool references) {
  ReaderSink sink;
  sink.Tag = LogFound;
  sink.Reference = references ? LogFound : nullptr;
  sink.Context = &log;
  return sink;
}

// Reads Text with Reader (an XbaseReader or a CReader) in blocks of Block bytes; Lines gets
// the source's line count.
template <typename Reader, typename Start, typename Read, typename End>
FoundLog ReadInBlocks(std::string_view text, size_t block, bool references, Start start,
                      Read read, End end, uint64_t* lines = nullptr) {
  static Reader reader;  // large: kept off the stack
  FoundLog log;
  start(reader, LogSink(log, references));
  for (size_t at = 0; at < text.size(); at += block)
    read(reader, text.data() + at, std::min(block, text.size() - at));
  end(reader);
  if (lines != nullptr) *lines = LinesOf(reader.Track);
  return log;
}

inline FoundLog ReadXbaseText(std::string_view text, size_t block, bool references,
                              uint64_t* lines = nullptr) {
  return ReadInBlocks<XbaseReader>(text, block, references, StartXbase, ReadXbase, EndXbase,
                                   lines);
}

inline FoundLog ReadCText(std::string_view text, size_t block, bool references,
                          uint64_t* lines = nullptr) {
  return ReadInBlocks<CReader>(text, block, references, StartC, ReadC, EndC, lines);
}
