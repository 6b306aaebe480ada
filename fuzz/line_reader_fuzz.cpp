// Fuzzes the line reader: arbitrary bytes read with ReadLine and AtEnd at every capacity from 1
// to 255, served as the standard input in pieces of drawn sizes and from a real disk file. The
// lines must be those of the plain model of the line rules, and the platform reads exactly those that
// the character-by-character reading rules make: none after a Ctrl-Z has come in, none for the
// character after a full line, one for every look past the end of the data (for a disk file, until
// a read gave less than it asked for).
//
// Input: [capacity byte] [piece-size count byte] [that many piece-size bytes, count % 8] text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/lines_model.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_model.h"
#include "fuzz/scratch_dir.h"
#include "runtime/runtime.h"
#include "runtime/testing/test_host.h"
#include "runtime/text_file.h"

namespace {

// The reader's state is large (a 64 KiB buffer per file), so one set is reused for every input.
Runtime& SharedRuntime() {
  static Runtime* rt = new Runtime;
  return *rt;
}
TextFile& SharedFile() {
  static TextFile* file = new TextFile;
  return *file;
}

struct Reading {
  std::vector<std::string> Lines;
  std::vector<size_t> Reads;  // bytes delivered by each platform read
};

std::string Describe(const std::vector<std::string>& lines) {
  std::string text = std::to_string(lines.size()) + " lines:";
  for (const std::string& line : lines) text += "\n  " + Printable(line);
  return text;
}

std::string Describe(const std::vector<size_t>& reads) {
  std::string text = std::to_string(reads.size()) + " reads:";
  for (size_t n : reads) text += " " + std::to_string(n);
  return text;
}

// Reads every line of Name (the empty name: the standard input) the way the scanner does, a
// line while AtEnd says the data go on, then asks AtEnd once more.
Reading ReadAll(TestHost& host, std::string_view name, int capacity, size_t expectedCount) {
  Runtime& rt = SharedRuntime();
  rt.Platform = &host;
  rt.PendingResult = 0;
  rt.Stopping = false;
  rt.StandardInputBegun = false;  // each input is a process's own standard input
  TextFile& file = SharedFile();
  OpenForReading(rt, file, name);
  FUZZ_CHECK(rt.PendingResult == 0, "open failed with " + std::to_string(rt.PendingResult));

  Reading reading;
  for (;;) {
    bool atEnd = AtEnd(rt, file);
    FUZZ_CHECK(rt.PendingResult == 0, "AtEnd recorded " + std::to_string(rt.PendingResult));
    if (atEnd) break;
    // Every read consumes a line, so the reader never gives more lines than the data hold.
    FUZZ_CHECK(reading.Lines.size() < expectedCount,
               "more lines than the model: " + Describe(reading.Lines));
    char dest[255];
    const size_t length = ReadLineInto(rt, file, dest, static_cast<size_t>(capacity));
    FUZZ_CHECK(rt.PendingResult == 0, "ReadLine recorded " + std::to_string(rt.PendingResult));
    FUZZ_CHECK(length <= static_cast<size_t>(capacity),
               "a line of " + std::to_string(length) + " characters at capacity " +
                   std::to_string(capacity));
    reading.Lines.emplace_back(dest, length);
  }
  // AtEnd consumes nothing: once at the end, the reader stays there.
  FUZZ_CHECK(AtEnd(rt, file), "AtEnd turned false again after the last line");
  CloseFile(rt, file);
  FUZZ_CHECK(rt.PendingResult == 0, "close failed with " + std::to_string(rt.PendingResult));
  for (const HostCall& call : host.Calls)
    if (call.Kind == CallKind::Read) reading.Reads.push_back(call.Done);
  return reading;
}

// The same sequence of calls on the step-by-step model.
Reading ReadAll(ModelReader& model, int capacity) {
  Reading reading;
  while (!model.AtEnd()) reading.Lines.push_back(model.ReadLine(static_cast<size_t>(capacity)));
  model.AtEnd();
  reading.Reads = model.Reads;
  return reading;
}

void Compare(const char* how, int capacity, std::string_view bytes,
             const std::vector<std::string>& lines, const Reading& model, const Reading& got) {
  const auto context = [&] {
    return std::string(how) + ", capacity " + std::to_string(capacity) + ", data " +
           Printable(bytes) + "\nexpected " + Describe(lines) + "\n" + Describe(model.Reads) +
           "\ngot " + Describe(got.Lines) + "\n" + Describe(got.Reads);
  };
  FUZZ_CHECK(model.Lines == lines, "the two models differ: " + context());
  FUZZ_CHECK(got.Lines == lines, context());
  FUZZ_CHECK(got.Reads == model.Reads, context());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  const int capacity = 1 + input.Take() % 255;
  std::vector<size_t> pieceSizes;
  // Sizes up to 160 take in the reader's 128-byte refills from both sides. An empty piece is
  // left out: on a console it is an end of input with more input after it, which the plain
  // model does not describe.
  for (int n = input.Take() % 8; n > 0; --n) pieceSizes.push_back(1 + input.Take() % 160);
  const std::string_view bytes = input.Rest();
  const std::vector<std::string> lines = ModelLines(bytes, static_cast<size_t>(capacity));

  {
    TestHost host;
    ModelReader model;
    model.BufferSize = DeviceBufferSize;
    if (pieceSizes.empty()) pieceSizes.push_back(bytes.size() + 1);
    for (size_t at = 0, k = 0; at < bytes.size();
         at += pieceSizes[k], k = (k + 1) % pieceSizes.size())
      host.InputPieces.emplace_back(bytes.substr(at, pieceSizes[k]));
    model.Pieces.assign(host.InputPieces.begin(), host.InputPieces.end());
    const Reading got = ReadAll(host, "", capacity, lines.size());
    Compare("standard input", capacity, bytes, lines, ReadAll(model, capacity), got);
  }
  {
    // A disk file is read in blocks, each read taking as much as the block holds.
    TestHost host;
    ModelReader model;
    model.BufferSize = DiskBlockSize;
    if (!bytes.empty()) model.Pieces.emplace_back(bytes);
    static const std::string path = ScratchFile("LINES.TXT");
    PutScratchFile(path, bytes.data(), bytes.size());
    const Reading got = ReadAll(host, path, capacity, lines.size());
    Compare("disk file", capacity, bytes, lines, ReadAll(model, capacity), got);
  }
  return 0;
}
