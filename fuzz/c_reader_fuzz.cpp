// Fuzzes the C reader. The source goes through it whole and in blocks cut where the input says;
// both must hand on the same tags and references, tags only must hand on the same tags, and the
// line count must be the line reader's. Every name handed on must stand in the source where its
// line start and head say, and wholly in code as a plain model (fuzz/c_text_model.h) tells code
// from comments, strings, character constants and preprocessor lines, a line at a time.
//
// Input: a byte K, then K bytes of block sizes (0 standing for 1), used in turn; the rest is
// the source.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/c_text_model.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_checks.h"
#include "lang/c_reader.h"

namespace {

struct Kept {
  std::string Name, Scope, Head;
  uint64_t Line, LineStart;
  char Kind;
  bool FileScope;
  bool operator==(const Kept&) const = default;
};

std::string Describe(const Kept& k) {
  return std::string(1, k.Kind ? k.Kind : 'R') + " " + Printable(k.Name) + " line " +
         std::to_string(k.Line) + " at " + std::to_string(k.LineStart) + " head " +
         Printable(k.Head) + (k.FileScope ? " file:" : "");
}

std::string Describe(const std::vector<Kept>& founds) {
  std::string text;
  for (const Kept& k : founds) text += "  " + Describe(k) + "\n";
  return text;
}

void Keep(void* context, const Found& found) {
  static_cast<std::vector<Kept>*>(context)->push_back(
      {std::string(found.Name), std::string(found.Scope), std::string(found.Head), found.Line,
       found.LineStart, found.Kind, found.FileScope});
}

CReader TheReader;

std::vector<Kept> Read(std::string_view source, std::string_view sizes, bool references,
                       uint64_t& lines) {
  std::vector<Kept> founds;
  ReaderSink sink{Keep, references ? Keep : nullptr, &founds};
  StartC(TheReader, sink);
  size_t turn = 0;
  for (size_t at = 0; at < source.size();) {
    size_t size = sizes.empty() ? source.size() : static_cast<unsigned char>(sizes[turn++ % sizes.size()]);
    if (size == 0) size = 1;
    if (size > source.size() - at) size = source.size() - at;
    ReadC(TheReader, source.data() + at, size);
    at += size;
  }
  EndC(TheReader);
  lines = LinesOf(TheReader.Track);
  return founds;
}

// The model's view of a source: what each byte is, and its line.
struct SourceModel {
  std::vector<ModelKind> Kinds;
  std::vector<uint64_t> Lines;  // from 1
  uint64_t LineCount = 0;
};

SourceModel ModelOf(std::string_view s) {
  SourceModel m;
  m.Kinds.assign(s.size(), InCode);
  m.Lines.assign(s.size(), 0);
  CTextModel c;
  uint64_t line = 0;
  for (size_t start = 0; start < s.size();) {
    size_t end = start;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
    end += LineEndLength(s, end);
    ++line;
    for (size_t k = start; k < end; ++k) m.Lines[k] = line;
    ClassifyCLine(c, s.substr(start, end - start), 0, m.Kinds.data() + start);
    start = end;
  }
  m.LineCount = line;
  return m;
}

// Every found stands where it says, wholly in code.
void CheckPlaces(std::string_view source, const SourceModel& model, const std::vector<Kept>& founds) {
  for (const Kept& k : founds) {
    const auto context = [&] { return Describe(k) + "\nin " + Printable(source); };
    FUZZ_CHECK(k.LineStart <= source.size(), context());
    FUZZ_CHECK(k.Head.size() <= MaxHead, context());
    FUZZ_CHECK(source.substr(k.LineStart, k.Head.size()) == k.Head, context());
    if (k.Head.size() == MaxHead) continue;  // cut: the name's place is past it
    const size_t end = k.LineStart + k.Head.size();
    FUZZ_CHECK(k.Head.size() >= k.Name.size(), context());
    const size_t start = end - k.Name.size();
    FUZZ_CHECK(source.substr(start, k.Name.size()) == k.Name, context());
    FUZZ_CHECK(k.Line == model.Lines[start], context() + "\nthe model's line " +
                                                 std::to_string(model.Lines[start]));
    for (size_t at = start; at < end; ++at)
      FUZZ_CHECK(model.Kinds[at] == InCode,
                 context() + "\nbyte " + std::to_string(at) + " is no code to the model");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  const std::string_view sizes = input.TakeCounted();
  const std::string_view source = input.Rest();

  const SourceModel model = ModelOf(source);
  const std::vector<Kept> whole =
      CheckedReads<Kept>(source, sizes, model.LineCount, Read,
                         [](const std::vector<Kept>& founds) { return Describe(founds); });
  CheckPlaces(source, model, whole);
  return 0;
}
