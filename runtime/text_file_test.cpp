// TextFile: DOS text read line by line from the standard input (in pieces of every size) and
// from disk files, written item by item, and the failure numbers of misuse.
#include "runtime/text_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <deque>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/testing/test_host.h"

namespace {

// A fresh runtime on a fresh test host; both are large or own resources, so they live on the
// heap and die with the test.
struct Bench {
  // Members die in reverse order, so the file goes first, then the runtime, and the host it was
  // started on last. Keep the host at the top.
  std::unique_ptr<TestHost> Host = std::make_unique<TestHost>();
  std::unique_ptr<Runtime> Rt = std::make_unique<Runtime>();
  std::unique_ptr<TextFile> File = std::make_unique<TextFile>();

  // The device flag is set on the host before StartRuntime, so the runtime finds it in place when
  // it starts. By default the standard output is treated as a disk stream.
  explicit Bench(bool outputIsDevice = false) {
    Host->OutputIsDevice = outputIsDevice;
    StartRuntime(*Rt, *Host);
  }
};

// A directory of its own for each test that needs real files.
struct ScratchDir {
  std::filesystem::path Path;
  ScratchDir() {
    // mkdtemp replaces the six X characters in place and hands back the same buffer, so the
    // pattern has to be a modifiable string that lives until Path has taken its copy.
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvarn-tf-XXXXXX").string();
    Path = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(Path); }
  std::string Put(const std::string& name, const std::string& bytes) const {
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // path is handed out. Binary mode keeps CR, LF and Ctrl-Z as given, and a file of the same
    // name is replaced, which lets loops reuse one name.
    std::ofstream(Path / name, std::ios::binary) << bytes;
    std::string path = (Path / name).string();
    EXPECT_LT(path.size(), 80u) << "a TextFile keeps 79 characters of its name";
    return path;
  }
  // Reads the file through a stream of its own, so it sees what has reached the file and not what
  // a TextFile still holds in its buffer.
  std::string Get(const std::string& name) const {
    std::ifstream in(Path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The capacity may not exceed the 255 bytes of dest. The string is built from the returned length
// rather than up to a NUL, so a line with a zero byte in it comes back whole.
std::string ReadOneLine(Runtime& rt, TextFile& file, int capacity) {
  char dest[255];
  const size_t length = ReadLineInto(rt, file, dest, static_cast<size_t>(capacity));
  return std::string(dest, length);
}

// Every line up to the end of the data, as the scanner reads them.
std::vector<std::string> ReadAll(Runtime& rt, TextFile& file, int capacity) {
  std::vector<std::string> lines;
  // AtEnd is asked before each line, so a final line end adds no empty line: "abc\n" gives one
  // line, not two. The guard turns a reader that never finds the end into a failed comparison
  // instead of a hang.
  for (int guard = 0; guard < 100000 && !AtEnd(rt, file); ++guard)
    lines.push_back(ReadOneLine(rt, file, capacity));
  // A pending failure makes AtEnd answer false and each line come back empty, so the loop above
  // would then run until its guard. This check names the cause.
  EXPECT_EQ(rt.PendingResult, 0);
  // This second look matters to tests that count reads: at the end of the standard input's data it
  // costs one more read of nothing.
  EXPECT_TRUE(AtEnd(rt, file)) << "the end stays the end";
  return lines;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// 300 characters in lines of 9 characters and a lone LF each, and those lines.
std::string LfLines() {
  std::string text;
  // Starting at 1000 keeps the number at four digits: 5 + 4 characters and the LF make 10 bytes,
  // times 30 is 300. That is more than two 128-byte pieces, so lines cross refills.
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(1000 + i) + "\n";
  return text;
}
// Has to count exactly as LfLines does, since the one is the input and the other the expected
// result.
std::vector<std::string> LinesOfLfLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(1000 + i));
  return lines;
}

struct ReadCase {
  const char* Label;
  std::string Bytes;
  // The most characters a line may return. What lies beyond it, up to the line end or the end of
  // the data, is skipped and does not turn into a further line.
  int Capacity;
  std::vector<std::string> Lines;
};

// The table is built at the first call and then shared by reference, so the standard input and the
// disk file are held to the same expectations.
const std::vector<ReadCase>& ReadCases() {
  // CR LF is one line end, while a lone CR or a lone LF is one each. So "abc\r\r\n" is "abc" ended
  // by the first CR, then an empty line ended by CR LF; in "abc\n\rdef" the CR after the LF ends
  // an empty line. Literals are split after a hex escape because the escape would otherwise
  // swallow following letters such as "def" as digits. The control character case gives its
  // length, 9, because a plain literal would stop at the zero byte.
  static const std::vector<ReadCase> cases = {
      {"empty file", "", 133, {}},
      {"only Ctrl-Z", "\x1A", 133, {}},
      {"no final line end", "abc\r\ndef", 133, {"abc", "def"}},
      {"Ctrl-Z after the line end", "abc\r\n\x1A", 133, {"abc"}},
      {"Ctrl-Z ends the data", "abc\x1A" "def\r\n", 133, {"abc"}},
      {"CR without LF", "abc\rdef", 133, {"abc", "def"}},
      {"CR CR LF", "abc\r\r\n", 133, {"abc", ""}},
      {"lone LF ends a line", "abc\ndef\n", 133, {"abc", "def"}},
      {"300 characters of LF lines", LfLines(), 133, LinesOfLfLines()},
      {"LF CR is two line ends", "abc\n\rdef\n\r\n", 133, {"abc", "", "def", ""}},
      {"every kind of line end", "a\r\nb\nc\rd\r\r\ne\n\nf", 133, {"a", "b", "c", "d", "", "e", "", "f"}},
      {"LF last", "abc\n", 133, {"abc"}},
      {"LF alone", "\n", 133, {""}},
      {"a long LF line skipped to its LF", Repeat('x', 140) + "\nnext\n", 133,
       {Repeat('x', 133), "next"}},
      {"byte-order mark at the start", "\xEF\xBB\xBF" "abc\r\ndef", 133, {"abc", "def"}},
      {"byte-order mark alone", "\xEF\xBB\xBF", 133, {}},
      {"byte-order mark and Ctrl-Z", "\xEF\xBB\xBF\x1A" "abc", 133, {}},
      {"byte-order mark and an empty line", "\xEF\xBB\xBF\r\nabc", 133, {"", "abc"}},
      {"byte-order mark after the start is text", "abc\n\xEF\xBB\xBF" "def", 133,
       {"abc", "\xEF\xBB\xBF" "def"}},
      {"two marks: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBF" "x", 133,
       {"\xEF\xBB\xBF" "x"}},
      {"part of a mark is text", "\xEF\xBB" "abc", 133, {"\xEF\xBB" "abc"}},
      {"part of a mark alone", "\xEF", 133, {"\xEF"}},
      {"200-character line", Repeat('x', 200) + "\r\nnext\r\n", 133, {Repeat('x', 133), "next"}},
      {"exactly 133", Repeat('y', 133) + "\r\nnext\r\n", 133, {Repeat('y', 133), "next"}},
      {"CR last", "abc\r", 133, {"abc"}},
      {"control characters", std::string("a\tb\fc\0d\r\n", 9), 133, {std::string("a\tb\fc\0d", 7)}},
      {"Ctrl-Z in the skipped rest", Repeat('z', 140) + "\x1A" "more\r\n", 133, {Repeat('z', 133)}},
      {"list names at 33", Repeat('n', 40) + "\r\nB.PRG\r\n", 33, {Repeat('n', 33), "B.PRG"}},
      {"empty lines", "\r\n\r\nx", 133, {"", "", "x"}},
  };
  return cases;
}

TEST(TextFileReadTest, StandardInputInPiecesOfEverySize) {
  for (const ReadCase& c : ReadCases()) {
    // Runs from single bytes, where CR and LF or the parts of a byte-order mark arrive in separate
    // reads, to one more than the whole, where a single read has room to spare. For the empty file
    // the + 1 still gives one round.
    for (size_t piece = 1; piece <= c.Bytes.size() + 1; ++piece) {
      // A new bench for each round, since a byte-order mark is dropped only at the very start of a
      // host's standard input; a shared one would keep the mark as text from the second round on.
      Bench bench;
      SetInput(*bench.Host, c.Bytes, piece);
      OpenForReading(*bench.Rt, *bench.File, "");
      EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, c.Capacity), c.Lines)
          << c.Label << ", pieces of " << piece;
    }
  }
}

TEST(TextFileReadTest, DiskFile) {
  ScratchDir dir;
  for (const ReadCase& c : ReadCases()) {
    Bench bench;
    // Each round writes over the same case.txt, which the CloseFile of the round before has let go
    // of.
    OpenForReading(*bench.Rt, *bench.File, dir.Put("case.txt", c.Bytes));
    // TakeResult also clears the number, so the reads that follow are not held up by it. A failed
    // open ends the test here, as there would be nothing to read.
    ASSERT_EQ(TakeResult(*bench.Rt), 0) << c.Label;
    EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, c.Capacity), c.Lines) << c.Label;
    CloseFile(*bench.Rt, *bench.File);
    EXPECT_EQ(bench.Rt->PendingResult, 0);
  }
}

// Inputs whose interesting byte falls on a refill boundary of the standard input (128) or of a
// disk file (65536).
struct BoundaryCase {
  const char* Label;
  std::string Bytes;
  // There is no capacity field, as both loops read at 133: the standard input's lines, 128
  // characters at most, come back whole, while the disk lines are cut.
  std::vector<std::string> Lines;
};

TEST(TextFileReadTest, RefillBoundaries) {
  // The filler places the byte: 127 letters and a CR fill the 128 bytes of the first read, so the
  // LF opens the second and must still be taken as part of the same line end. With 126 letters the
  // CR LF fits exactly and "def" begins a fresh piece.
  const std::vector<BoundaryCase> stdinCases = {
      {"CR ends one piece, LF starts the next", Repeat('a', 127) + "\r\ndef",
       {Repeat('a', 127), "def"}},
      {"Ctrl-Z starts a piece", Repeat('a', 128) + "\x1A" "def", {Repeat('a', 128)}},
      {"Ctrl-Z ends a piece", Repeat('a', 127) + "\x1A" "def", {Repeat('a', 127)}},
      {"line end at the boundary", Repeat('a', 126) + "\r\n" + "def\r\n",
       {Repeat('a', 126), "def"}},
      {"LF ends a piece", Repeat('a', 127) + "\ndef", {Repeat('a', 127), "def"}},
      {"CR ends a piece, a line starts the next", Repeat('a', 127) + "\rdef",
       {Repeat('a', 127), "def"}},
      {"LF ends a piece, CR starts the next", Repeat('a', 127) + "\n\rdef",
       {Repeat('a', 127), "", "def"}},
  };
  for (const BoundaryCase& c : stdinCases) {
    Bench bench;
    SetInput(*bench.Host, c.Bytes);
    OpenForReading(*bench.Rt, *bench.File, "");
    EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, 133), c.Lines) << c.Label;
  }

  ScratchDir dir;
  // The same positions around 65536. Of 65535 letters 133 are returned and 65402 skipped, so here
  // it is the skipping of the rest, not the storing of text, that meets the line end at the edge
  // of the block.
  const std::vector<BoundaryCase> diskCases = {
      {"CR ends one block, LF starts the next", Repeat('b', 65535) + "\r\ndef",
       {Repeat('b', 133), "def"}},
      {"Ctrl-Z starts a block", Repeat('b', 65536) + "\x1A" "def", {Repeat('b', 133)}},
      {"a line begins on the block boundary", Repeat('b', 65534) + "\r\n" + "def\r\n",
       {Repeat('b', 133), "def"}},
      {"LF ends one block", Repeat('b', 65535) + "\ndef", {Repeat('b', 133), "def"}},
      {"CR ends one block, a line starts the next", Repeat('b', 65535) + "\rdef",
       {Repeat('b', 133), "def"}},
      {"LF ends one block, CR starts the next", Repeat('b', 65535) + "\n\rdef",
       {Repeat('b', 133), "", "def"}},
  };
  for (const BoundaryCase& c : diskCases) {
    Bench bench;
    OpenForReading(*bench.Rt, *bench.File, dir.Put("big.txt", c.Bytes));
    EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, 133), c.Lines) << c.Label;
    // Each read asks for a full block, however small the capacity or the rest of the file. The
    // handle is used before the close below.
    for (size_t size : CallSizes(*bench.Host, CallKind::Read, bench.File->Handle))
      EXPECT_EQ(size, DiskBlockSize) << c.Label;
    CloseFile(*bench.Rt, *bench.File);
  }
}

// 25 lines of ten characters and CR LF: 300 bytes.
std::string CrLfLines() {
  std::string text;
  // Twelve bytes a line do not divide 128: the first piece holds ten lines and 8 bytes of the
  // eleventh, so that line is put together from two reads.
  for (int i = 0; i < 25; ++i) text += "0123456789\r\n";
  return text;
}

TEST(TextFileReadTest, StandardInputIsReadIn128BytePieces) {
  Bench bench;
  SetInput(*bench.Host, CrLfLines());
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, 133).size(), 25u);
  std::vector<size_t> got;
  for (const HostCall& call : bench.Host->Calls) {
    // Opening and reading the standard input leave nothing but reads in the call log. ASSERT stops
    // here, since the fields checked next are meant for a read.
    ASSERT_EQ(call.Kind, CallKind::Read);
    EXPECT_EQ(call.Handle, Host::StandardInputHandle);
    // The size asked for stays the same even when only 44 bytes are left; what was delivered is in
    // Done.
    EXPECT_EQ(call.Size, DeviceBufferSize);
    got.push_back(call.Done);
  }
  // One read per 128 bytes, then one for each look past the end: the loop's and the check's.
  EXPECT_EQ(got, (std::vector<size_t>{128, 128, 44, 0, 0}));
}

TEST(TextFileReadTest, DiskFileIsReadInBlocks) {
  ScratchDir dir;
  // Grows by 300 bytes a round and stops at 140100, the first size past 140000: two full blocks
  // and 9028 bytes.
  std::string bytes;
  while (bytes.size() < 140000) bytes += CrLfLines();
  Bench bench;
  OpenForReading(*bench.Rt, *bench.File, dir.Put("blocks.txt", bytes));
  // 140100 / 12 is 11675 lines, well below the guard in ReadAll.
  EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, 133).size(), bytes.size() / 12);
  std::vector<size_t> got;
  for (const HostCall& call : bench.Host->Calls)
    if (call.Kind == CallKind::Read) {
      EXPECT_EQ(call.Size, DiskBlockSize);
      got.push_back(call.Done);
    }
  // The read that gives less than a block is the end of a disk file's data: no read of
  // nothing follows it.
  EXPECT_EQ(got, (std::vector<size_t>{65536, 65536, bytes.size() - 131072}));
  CloseFile(*bench.Rt, *bench.File);
}

TEST(TextFileReadTest, TextAtCapacityDoesNotLookAtTheNextCharacter) {
  // At the end of the data every look is a read: the text step stops at capacity without one,
  // and only the skip step looks for the rest of the line.
  struct Case {
    int Capacity;
    std::vector<size_t> Reads;
  };
  // At capacity 3 the text is full after "abc", so the one read of nothing comes from the skip
  // step. At capacity 4 the text step looks for a fourth character and reads nothing, then the
  // skip step looks again, which makes two.
  for (const Case& c : {Case{3, {3, 0}}, Case{4, {3, 0, 0}}}) {
    Bench bench;
    SetInput(*bench.Host, "abc");
    OpenForReading(*bench.Rt, *bench.File, "");
    // ReadAll would not do here: its AtEnd calls are looks of their own and would add reads to the
    // count.
    EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, c.Capacity), "abc");
    std::vector<size_t> reads;
    for (const HostCall& call : bench.Host->Calls) reads.push_back(call.Done);
    EXPECT_EQ(reads, c.Reads) << "capacity " << c.Capacity;
  }
}

// A writer that sends the byte-order mark apart from the text: the mark is still no text, and
// the text is read in the pieces it came in.
TEST(TextFileReadTest, ByteOrderMarkInReadsOfItsOwn) {
  struct Case {
    // Goes straight into the host's queue, because SetInput cuts its bytes into pieces of one size
    // and these cuts are uneven.
    std::deque<std::string> Pieces;
    std::vector<std::string> Lines;
  };
  // Bytes that may begin a mark cannot be judged until the next read has come. In the third case
  // the mark is complete only after three reads and is dropped; in the fourth an "x" follows two
  // of its bytes, so both turn out to be text; in the last the data ends after one byte, which is
  // then a line.
  const Case cases[] = {
      {{"\xEF\xBB\xBF", "abc\r\n"}, {"abc"}},
      {{"\xEF", "\xBB\xBF" "abc\r\n"}, {"abc"}},
      {{"\xEF", "\xBB", "\xBF", "abc\n", "def"}, {"abc", "def"}},
      {{"\xEF\xBB", "x\n"}, {"\xEF\xBB" "x"}},
      {{"\xEF"}, {"\xEF"}},
  };
  for (const Case& c : cases) {
    Bench bench;
    bench.Host->InputPieces = c.Pieces;
    OpenForReading(*bench.Rt, *bench.File, "");
    std::vector<std::string> lines;
    while (!AtEnd(*bench.Rt, *bench.File)) lines.push_back(ReadOneLine(*bench.Rt, *bench.File, 133));
    EXPECT_EQ(lines, c.Lines) << c.Pieces.size() << " pieces";
  }
}

// Only the first file to read the standard input finds its start.
TEST(TextFileReadTest, ByteOrderMarkOnlyAtTheStartOfTheStandardInput) {
  Bench bench;
  std::string piece = "\xEF\xBB\xBF" "A\r\n\x1A";  // the first file's 128 bytes
  // The seven bytes so far are padded to one full read. The '#' characters lie behind the Ctrl-Z,
  // so they would show up in a line if the first file read past it or the second inherited its
  // buffer.
  piece.resize(128, '#');
  SetInput(*bench.Host, piece + "\xEF\xBB\xBF" "B\r\n");
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, 133), std::vector<std::string>{"A"});
  CloseFile(*bench.Rt, *bench.File);
  OpenForReading(*bench.Rt, *bench.File, "");
  // The second file starts with a read of its own that opens with the three bytes of a mark. They
  // stay in the line, because this is no longer the start of the input.
  EXPECT_EQ(ReadAll(*bench.Rt, *bench.File, 133), std::vector<std::string>{"\xEF\xBB\xBF" "B"});
}

TEST(TextFileReadTest, EveryLookPastTheEndReadsAgain) {
  Bench bench;
  // The empty piece is a read that gives nothing, which counts as the end for that one look.
  // ReadAll would stop there, so the test steps through the calls itself.
  bench.Host->InputPieces = {"abc\r\n", "", "def\r\n"};
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "abc");
  EXPECT_TRUE(AtEnd(*bench.Rt, *bench.File)) << "the console's end of input";
  EXPECT_FALSE(AtEnd(*bench.Rt, *bench.File)) << "typed after it";
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "def");
}

TEST(TextFileReadTest, LineAtCapacityEndingAPieceSkipsItsLineEndFromTheNext) {
  Bench bench;
  // The first line is full when the piece runs out, before its line end has been seen. The skip
  // step has to fetch the next piece and take the CR LF; otherwise the second call would return an
  // empty line instead of "res".
  bench.Host->InputPieces = {"abc", "\r\nrest\r\n"};
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 3), "abc");
  // "rest" is cut to three characters, and its "t" and CR LF are skipped, so the next look finds
  // the end.
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 3), "res");
  EXPECT_TRUE(AtEnd(*bench.Rt, *bench.File));
}

TEST(TextFileReadTest, FailedReadEndsTheLineWhereItStands) {
  Bench bench;
  bench.Host->InputPieces = {"abc", "def\r\n"};
  // The second read fails with 161. The queued "def\r\n" is not used up by it and is delivered by
  // the read after.
  FailCall(*bench.Host, CallKind::Read, 2, 161);
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "abc");
  // The failure has to be taken before the next line is read, since reading does nothing while one
  // is pending.
  EXPECT_EQ(TakeResult(*bench.Rt), 161);
  // The failed read left the buffer empty: what follows comes from the next read.
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "def");
}

TEST(TextFileReadTest, ClosingTheStandardInputOnlyChangesItsState) {
  Bench bench;
  // Pieces of 5 make the first read end exactly with "one\r\n", so the buffer holds nothing of
  // "two" when the file is closed and opened again.
  SetInput(*bench.Host, "one\r\ntwo\r\n", 5);
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "one");
  CloseFile(*bench.Rt, *bench.File);
  EXPECT_EQ(bench.File->Mode, FileMode::Closed);
  OpenForReading(*bench.Rt, *bench.File, "");
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "two");
  EXPECT_EQ(bench.Rt->PendingResult, 0);
  // No close reached the platform: the standard input has to stay open for the next file that
  // reads it.
  EXPECT_EQ(bench.Host->Counts[static_cast<int>(CallKind::Close)], 0u);
}

// Write items and statement ends, seen through the standard output as a disk stream.
struct WriteCase {
  const char* Label;
  std::function<void(Runtime&, TextFile&)> Write;
  // The whole output expected once the stream is closed. The misuse test reuses this struct for
  // its calls, leaves this empty and does not look at it.
  std::string Bytes;
};

TEST(TextFileWriteTest, ItemsAndWidths) {
  // A width is a minimum: "ab" in 5 gets three spaces before it, in 40 it gets 38, and a zero,
  // negative or too small width adds nothing and cuts nothing. 5000000000 does not fit in 32 bits,
  // and the digits of INT64_MIN cannot be had by simply negating it, as its positive counterpart
  // does not fit in an int64_t.
  const std::vector<WriteCase> cases = {
      {"text wider", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "ab", 5); }, "   ab"},
      {"text width 0", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "ab", 0); }, "ab"},
      {"text width 1", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "ab", 1); }, "ab"},
      {"text never cut", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "abcdef", 3); }, "abcdef"},
      {"negative width", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "ab", -4); }, "ab"},
      {"wide field", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "ab", 40); },
       Repeat(' ', 38) + "ab"},
      {"char width 0", [](Runtime& rt, TextFile& f) { WriteChar(rt, f, 'x', 0); }, "x"},
      {"char width 1", [](Runtime& rt, TextFile& f) { WriteChar(rt, f, 'x', 1); }, "x"},
      {"char width 3", [](Runtime& rt, TextFile& f) { WriteChar(rt, f, 'x', 3); }, "  x"},
      {"zero", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, 0); }, "0"},
      {"65535", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, 65535); }, "65535"},
      {"-42 width 5", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, -42, 5); }, "  -42"},
      {"number never cut", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, 1234567, 6); },
       "1234567"},
      {"64-bit figure", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, 5000000000, 6); },
       "5000000000"},
      {"most negative", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, INT64_MIN); },
       "-9223372036854775808"},
      {"line end", [](Runtime& rt, TextFile& f) { EndLine(rt, f); }, "\r\n"},
      {"a statement",
       [](Runtime& rt, TextFile& f) {
         WriteText(rt, f, "n = ");
         // Width 3 puts two spaces before the 7, which with the one that ends "n = " makes the
         // three in the expected text.
         WriteNumber(rt, f, 7, 3);
         WriteChar(rt, f, ';');
         EndWrite(rt, f);
         EndLine(rt, f);
       },
       "n =   7;\r\n"},
  };
  for (const WriteCase& c : cases) {
    Bench bench;
    c.Write(*bench.Rt, bench.Rt->StandardOutput);
    // Most cases have no statement end, so their bytes may still be in the buffer; the close
    // brings them to the host.
    CloseFile(*bench.Rt, bench.Rt->StandardOutput);
    EXPECT_EQ(bench.Rt->PendingResult, 0) << c.Label;
    EXPECT_EQ(bench.Host->Output, c.Bytes) << c.Label;
  }
}

TEST(TextFileWriteTest, DeviceStreamIsWrittenOutAtEveryStatementEnd) {
  Bench bench(true);
  TextFile& out = bench.Rt->StandardOutput;
  WriteText(*bench.Rt, out, "ab");
  EXPECT_EQ(bench.Host->Output, "");
  EndWrite(*bench.Rt, out);
  EXPECT_EQ(bench.Host->Output, "ab") << "visible while the console line stays open";
  WriteText(*bench.Rt, out, "cd");
  EndLine(*bench.Rt, out);
  EXPECT_EQ(bench.Host->Output, "abcd\r\n");
  // Two calls, one for each statement: "ab", then "cd" together with its CR LF as four bytes, not
  // text and line end apart.
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, 1), (std::vector<size_t>{2, 4}));
}

// A console that is no terminal (a file, a pipe): its first statement goes out at once, so
// that one that takes nothing is known at the first line; the rest in blocks of 64 KiB, a full
// one in the middle of a statement, and what is left when the run waits or at the close.
TEST(TextFileWriteTest, RedirectedConsoleIsWrittenInBlocks) {
  Bench bench(false);
  TextFile& out = bench.Rt->StandardOutput;
  // Twelve statements of 10 + 2 bytes. The first is written alone; the other eleven, 132 bytes,
  // stay in the buffer.
  for (int i = 0; i < 12; ++i) {
    WriteText(*bench.Rt, out, "0123456789");
    EndLine(*bench.Rt, out);
  }
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, 1), std::vector<size_t>{12});
  EXPECT_EQ(bench.Host->Output.size(), 12u);
  constexpr size_t Block = ConsoleBlockSize;
  // With the 132 bytes waiting, this makes four full blocks and 132 bytes over. The blocks go out
  // although the statement has not ended.
  WriteText(*bench.Rt, out, Repeat('x', 4 * Block));
  std::vector<size_t> writes{12, Block, Block, Block, Block};
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, 1), writes);
  WriteOutConsole(*bench.Rt);  // what a wait for input does first
  // The same count as before the long text, but these are now the last 132 of its characters.
  writes.push_back(132);
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, 1), writes);
  WriteText(*bench.Rt, out, "end");
  CloseFile(*bench.Rt, out);
  writes.push_back(3);
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, 1), writes);
  // 144 bytes from the twelve lines, then the long text and "end": nothing is lost or written
  // twice across the blocks.
  EXPECT_EQ(bench.Host->Output.size(), 144u + 4 * Block + 3);
  EXPECT_EQ(bench.Rt->PendingResult, 0);
}

TEST(TextFileWriteTest, DiskFileIsWrittenInBlocks) {
  ScratchDir dir;
  Bench bench;
  // The file already holds "old", so the comparison at the end also shows that creating it emptied
  // it.
  CreateForWriting(*bench.Rt, *bench.File, dir.Put("out.txt", "old"));
  ASSERT_EQ(TakeResult(*bench.Rt), 0);
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    // 98 letters and CR LF are 100 bytes, 70000 in all. The block fills at byte 65536, inside a
    // line, and the changing letter would reveal bytes lost or moved at that point.
    std::string line = Repeat(static_cast<char>('a' + i % 26), 98);
    WriteText(*bench.Rt, *bench.File, line);
    EndLine(*bench.Rt, *bench.File);
    expected += line + "\r\n";
  }
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, bench.File->Handle),
            std::vector<size_t>{65536});
  // Kept in a variable so that the check after the close does not depend on what closing leaves in
  // the file's field.
  int handle = bench.File->Handle;
  CloseFile(*bench.Rt, *bench.File);
  EXPECT_EQ(bench.Rt->PendingResult, 0);
  EXPECT_EQ(CallSizes(*bench.Host, CallKind::Write, handle),
            (std::vector<size_t>{65536, 70000 - 65536}));
  EXPECT_EQ(dir.Get("out.txt"), expected) << "no Ctrl-Z is added";
}

// A new file that is made durable at its end has its bytes sent on to the disk a step at a
// time as they are written, each step once, in order, right after the write that completed
// it; the part short of a step is left to the sync. Other files send nothing on.
TEST(TextFileWriteTest, WrittenStepsAreSentOnToTheDisk) {
  for (bool writeBack : {true, false}) {
    ScratchDir dir;
    Bench bench;
    CreateForWriting(*bench.Rt, *bench.File, dir.Put("out.txt", ""));
    ASSERT_EQ(TakeResult(*bench.Rt), 0);
    // Set between the create and the first write, so the steps are counted from the start of the
    // file.
    bench.File->WriteBack = writeBack;
    const std::string line = Repeat('x', 1022);
    // Two and a half steps: two are complete and must be sent on, the half must not be.
    const uint64_t total = 2 * WriteBackStep + WriteBackStep / 2;
    for (uint64_t written = 0; written < total; written += line.size() + 2) {
      WriteText(*bench.Rt, *bench.File, line);
      EndLine(*bench.Rt, *bench.File);
    }
    const int handle = bench.File->Handle;
    CloseFile(*bench.Rt, *bench.File);
    ASSERT_EQ(bench.Rt->PendingResult, 0);
    std::vector<uint64_t> offsets;
    uint64_t writtenBefore = 0;
    for (const HostCall& call : bench.Host->Calls) {
      // A running total in call order, so that each start of a write-back is compared with what
      // had been written at that moment, not with the final size.
      if (call.Kind == CallKind::Write && call.Handle == handle) writtenBefore += call.Done;
      if (call.Kind != CallKind::StartWriteBack) continue;
      EXPECT_EQ(call.Handle, handle);
      EXPECT_EQ(call.Size, WriteBackStep);
      // For this kind of call Done holds the offset where the step begins and Size its length, so
      // their sum is the position that must already have been written.
      EXPECT_GE(writtenBefore, call.Done + WriteBackStep) << "sent on before it was written";
      // A write brings at most one block, so a step sent on right after the write that completed
      // it finds less than a block beyond its end. A larger surplus would mean that a write went
      // by in between.
      EXPECT_LT(writtenBefore, call.Done + WriteBackStep + DiskBlockSize) << "sent on late";
      offsets.push_back(call.Done);
    }
    const std::vector<uint64_t> expected = {0, WriteBackStep};
    EXPECT_EQ(offsets, writeBack ? expected : std::vector<uint64_t>());
  }
}

TEST(TextFileWriteTest, ShortWriteIsAFailureOnDiskOnly) {
  {
    Bench bench(false);
    // The first write takes only 10 bytes of the 130 it is given.
    ShortenWrite(*bench.Host, 1, 10);
    WriteText(*bench.Rt, bench.Rt->StandardOutput, Repeat('s', 130));
    EndWrite(*bench.Rt, bench.Rt->StandardOutput);  // the first statement goes out at once
    EXPECT_EQ(TakeResult(*bench.Rt), 101);
    EXPECT_EQ(bench.Host->Output, Repeat('s', 10));
    // The failed write-out emptied the buffer all the same.
    WriteText(*bench.Rt, bench.Rt->StandardOutput, "x");
    // The "x" is no longer part of the first statement, so it waits in the buffer until this
    // close. The 120 characters that were not taken are dropped, not tried again.
    CloseFile(*bench.Rt, bench.Rt->StandardOutput);
    EXPECT_EQ(bench.Host->Output, Repeat('s', 10) + "x");
  }
  {
    Bench bench(true);
    ShortenWrite(*bench.Host, 1, 2);
    WriteText(*bench.Rt, bench.Rt->StandardOutput, "hello");
    EndWrite(*bench.Rt, bench.Rt->StandardOutput);
    EXPECT_EQ(bench.Rt->PendingResult, 0) << "a console's shortfall goes unnoticed";
    EXPECT_EQ(bench.Host->Output, "he");
  }
  {
    ScratchDir dir;
    Bench bench;
    CreateForWriting(*bench.Rt, *bench.File, dir.Put("short.txt", ""));
    ShortenWrite(*bench.Host, 1, 3);
    WriteText(*bench.Rt, *bench.File, "abcdef");
    // Six bytes do not fill a block, so the shortened write happens inside the close, and it is
    // there that 101 is recorded.
    CloseFile(*bench.Rt, *bench.File);
    EXPECT_EQ(TakeResult(*bench.Rt), 101);
    EXPECT_EQ(dir.Get("short.txt"), "abc");
  }
}

TEST(TextFileWriteTest, RefusedWriteAndCloseRecordTheirNumbers) {
  ScratchDir dir;
  {
    Bench bench;
    CreateForWriting(*bench.Rt, *bench.File, dir.Put("a.txt", ""));
    // The text stays in the buffer at first, so the refused write is the one CloseFile makes. It
    // must still go on to close the file.
    FailCall(*bench.Host, CallKind::Write, 1, 160);
    WriteText(*bench.Rt, *bench.File, "abc");
    CloseFile(*bench.Rt, *bench.File);
    EXPECT_EQ(TakeResult(*bench.Rt), 160);
    EXPECT_EQ(bench.File->Mode, FileMode::Closed) << "closed all the same";
  }
  {
    // The full device refuses the write-out; the failing close then replaces its number.
    Bench bench;
    CreateForWriting(*bench.Rt, *bench.File, "/dev/full");
    ASSERT_EQ(TakeResult(*bench.Rt), 0);
    // The number differs from the 101 of the full device, so the result tells which of the two
    // failures was kept.
    FailCall(*bench.Host, CallKind::Close, 1, 160);
    WriteText(*bench.Rt, *bench.File, "abc");
    CloseFile(*bench.Rt, *bench.File);
    EXPECT_EQ(TakeResult(*bench.Rt), 160);
    ASSERT_EQ(bench.Host->Calls.size(), 4u) << "open, empty, write, close";
    EXPECT_EQ(bench.Host->Calls[2].Kind, CallKind::Write);
    // The refused write keeps its own number in the call log, although the pending result has been
    // replaced by then.
    EXPECT_EQ(bench.Host->Calls[2].Failure, 101);
  }
}

TEST(TextFileMisuseTest, CloseOfANeverOpenedFileStopsWith103) {
  Bench bench;
  CloseFile(*bench.Rt, *bench.File);
  // Looked at and not taken, because CheckResult below needs the failure to be still pending.
  EXPECT_EQ(bench.Rt->PendingResult, 103);
  try {
    // CheckResult does not return with a failure pending: it prints the message and exits, and the
    // test host turns the exit into an exception that carries the status.
    CheckResult(*bench.Rt, CheckSite::SourceClose);
    FAIL() << "CheckResult came back with a failure pending";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.Status, 103);
  }
  EXPECT_EQ(bench.Host->Output, "Runtime error 103 at 582D:0090.\r\n");
}

TEST(TextFileMisuseTest, ReadingAWritingFileRecords104) {
  Bench bench;
  TextFile& out = bench.Rt->StandardOutput;
  EXPECT_EQ(ReadOneLine(*bench.Rt, out, 133), "");
  EXPECT_EQ(TakeResult(*bench.Rt), 104);
  // On a file that is not reading AtEnd answers false, not true, so a loop that waits for the end
  // has to look at the result as well. The number was taken just before, which shows that this
  // call records its own.
  EXPECT_FALSE(AtEnd(*bench.Rt, out));
  EXPECT_EQ(TakeResult(*bench.Rt), 104);
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "") << "a closed file is not reading";
  EXPECT_EQ(TakeResult(*bench.Rt), 104);
}

TEST(TextFileMisuseTest, WritingAReadingFileRecords105) {
  const std::vector<WriteCase> items = {
      {"text", [](Runtime& rt, TextFile& f) { WriteText(rt, f, "a"); }, ""},
      {"char", [](Runtime& rt, TextFile& f) { WriteChar(rt, f, 'a'); }, ""},
      {"number", [](Runtime& rt, TextFile& f) { WriteNumber(rt, f, 1); }, ""},
      {"line end", [](Runtime& rt, TextFile& f) { EndLine(rt, f); }, ""},
  };
  for (const WriteCase& item : items) {
    Bench bench;
    SetInput(*bench.Host, "data\r\n");
    item.Write(*bench.Rt, bench.Rt->StandardInput);
    EXPECT_EQ(TakeResult(*bench.Rt), 105) << item.Label;
    // The refused write leaves the file usable: its mode and its input are as before, and the
    // first line can still be read.
    EXPECT_EQ(ReadOneLine(*bench.Rt, bench.Rt->StandardInput, 133), "data") << item.Label;
  }
}

TEST(TextFileMisuseTest, TakeResultClearsTheFailure) {
  ScratchDir dir;
  Bench bench;
  OpenForReading(*bench.Rt, *bench.File, (dir.Path / "missing.prg").string());
  EXPECT_EQ(bench.File->Mode, FileMode::Closed);
  EXPECT_EQ(TakeResult(*bench.Rt), 2);
  // The first call handed over the number and reset it, so a second finds success.
  EXPECT_EQ(TakeResult(*bench.Rt), 0);
}

TEST(TextFilePendingTest, NothingMovesWhileAFailureIsPending) {
  ScratchDir dir;
  // A device stream writes at each statement end, so the EndLine below would show up as a call at
  // once if it were let through.
  Bench bench(true);
  SetInput(*bench.Host, "line\r\n");
  // Opened before the failure is set. It makes no platform call, so the count of zero further down
  // covers the whole test up to there.
  OpenForReading(*bench.Rt, *bench.File, "");
  bench.Rt->PendingResult = 7;
  TextFile& out = bench.Rt->StandardOutput;
  WriteText(*bench.Rt, out, "text");
  WriteChar(*bench.Rt, out, 'c');
  WriteNumber(*bench.Rt, out, 5);
  EndLine(*bench.Rt, out);
  EXPECT_FALSE(AtEnd(*bench.Rt, *bench.File));
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "");
  EXPECT_EQ(bench.Host->Calls.size(), 0u) << "no platform call at all";
  // Opening still acts and a success leaves the failure pending.
  auto other = std::make_unique<TextFile>();
  OpenForReading(*bench.Rt, *other, dir.Put("x.txt", "x"));
  EXPECT_EQ(other->Mode, FileMode::Reading);
  EXPECT_EQ(bench.Rt->PendingResult, 7);
  // Closing also acts while a failure is pending, so a file can be let go of on the way out, and
  // its success does not clear the 7.
  CloseFile(*bench.Rt, *other);
  EXPECT_EQ(other->Mode, FileMode::Closed);
  EXPECT_EQ(TakeResult(*bench.Rt), 7);
  EXPECT_EQ(ReadOneLine(*bench.Rt, *bench.File, 133), "line") << "nothing was consumed";
  EXPECT_EQ(bench.Host->Output, "");
}

// Opening for writing and emptying are two steps, so that the caller can look at the file it
// got in between; a failed emptying leaves every byte, and the standard output is never
// emptied.
TEST(TextFileOpenTest, AFileOpenedForWritingIsWrittenOverThenEnded) {
  ScratchDir dir;
  Bench bench;
  const std::string path = dir.Put("old.txt", "old content, longer than the new");
  // Opening alone leaves the old length and content in place, which the next look at the file
  // confirms.
  OpenForWriting(*bench.Rt, *bench.File, path);
  ASSERT_EQ(TakeResult(*bench.Rt), 0);
  EXPECT_EQ(dir.Get("old.txt"), "old content, longer than the new");
  WriteText(*bench.Rt, *bench.File, "new");
  EndWrite(*bench.Rt, *bench.File);
  // A failed end is pending; the file has its new bytes over the old ones, and is ended once
  // the end can be set.
  FailCall(*bench.Host, CallKind::EndFileAt, 1, 101);
  // The new text has reached the file by the time this call returns, even though setting the end
  // fails: "new" covers the first three bytes, "old", and the rest still follows.
  EndWrittenFile(*bench.Rt, *bench.File);
  EXPECT_EQ(TakeResult(*bench.Rt), 101);
  EXPECT_EQ(dir.Get("old.txt"), "new content, longer than the new");
  // The end goes where writing stopped, after three bytes, so the second try needs no text written
  // again.
  EndWrittenFile(*bench.Rt, *bench.File);
  EXPECT_EQ(TakeResult(*bench.Rt), 0);
  EXPECT_EQ(dir.Get("old.txt"), "new");
  CloseFile(*bench.Rt, *bench.File);

  // The standard output has no end to set.
  OpenForWriting(*bench.Rt, *bench.File, "");
  EndWrittenFile(*bench.Rt, *bench.File);
  EXPECT_EQ(TakeResult(*bench.Rt), 0);
  // Both calls, the failed one and the repeated one, belong to the disk file; the standard output
  // added none.
  EXPECT_EQ(bench.Host->Counts[static_cast<int>(CallKind::EndFileAt)], 2u);
}

TEST(TextFileOpenTest, CreateEmptiesAnExistingFileAndClassesIt) {
  ScratchDir dir;
  Bench bench(true);
  std::string path = dir.Put("old.txt", "old content");
  CreateForWriting(*bench.Rt, *bench.File, path);
  EXPECT_EQ(TakeResult(*bench.Rt), 0);
  EXPECT_EQ(bench.File->Mode, FileMode::Writing);
  // The class is found for each file when it is opened: a disk file is no device even on a bench
  // whose console is one.
  EXPECT_FALSE(bench.File->DeviceStream);
  EXPECT_EQ(dir.Get("old.txt"), "");
  CloseFile(*bench.Rt, *bench.File);
  EXPECT_TRUE(bench.Rt->StandardOutput.DeviceStream) << "the console of this bench";

  // The null device is a character device, so the same call that classed a disk file above must
  // now class this one as a device stream.
  CreateForWriting(*bench.Rt, *bench.File, "/dev/null");
  EXPECT_EQ(TakeResult(*bench.Rt), 0);
  EXPECT_TRUE(bench.File->DeviceStream);
  CloseFile(*bench.Rt, *bench.File);
}

}  // namespace
