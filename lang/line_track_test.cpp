// The line count and the line heads of a source taken a block at a time: the same however the
// blocks fall, and the same line ends as the line reader's.
#include "lang/line_track.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Mark {
  uint64_t Line;
  uint64_t LineStart;
  std::string Head;
};

// Counts Text in blocks of BlockSize, noting the line, line start and head at every '#'
// (through the '#' itself).
std::vector<Mark> MarksOf(const std::string& text, size_t blockSize, uint64_t& lines) {
  LineTrack track;
  std::vector<Mark> marks;
  for (size_t at = 0; at < text.size() || at == 0; at += blockSize) {
    const size_t size = std::min(blockSize, text.size() - at);
    BeginBlock(track, text.data() + at, size);
    for (size_t i = 0; i < size; ++i) {
      if (text[at + i] != '#') continue;
      CountTo(track, i + 1);
      marks.push_back({LineNumber(track), track.LineStart, std::string(HeadThrough(track, i + 1))});
    }
    EndBlock(track);
    if (text.empty()) break;
  }
  lines = LinesOf(track);
  return marks;
}

TEST(LineTrackTest, LineEndsAsTheLineReaderCountsThem) {
  struct Case {
    std::string Text;
    uint64_t Lines;
  } cases[] = {
      {"", 0},
      {"abc", 1},
      {"abc\r\n", 1},
      {"abc\r", 1},
      {"abc\n", 1},
      {"abc\r\ndef", 2},
      {"abc\rdef", 2},          // a CR alone ends a line
      {"abc\r\r\n", 2},         // CR, then CR LF
      {"abc\n\rdef", 3},        // LF CR is two line ends
      {"\n\n\n", 3},
      {"a\tb\fc\x01\n", 1},      // other controls are characters of the line
      {std::string(100, 'x') + "\n" + std::string(100, 'y'), 2},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{4096}}) {
      uint64_t lines = 0;
      MarksOf(c.Text, block, lines);
      EXPECT_EQ(lines, c.Lines) << "text of " << c.Text.size() << " bytes, blocks of " << block;
    }
  }
}

TEST(LineTrackTest, LinesAndHeadsOfNamesWhereverTheBlocksEnd) {
  const std::string text = "first #\r\n  second #x\rthird\n\r  #\nlast of all#";
  uint64_t wholeLines = 0;
  const std::vector<Mark> whole = MarksOf(text, text.size(), wholeLines);
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[0].Line, 1u);
  EXPECT_EQ(whole[0].Head, "first #");
  EXPECT_EQ(whole[1].Line, 2u);
  EXPECT_EQ(whole[1].LineStart, 9u);
  EXPECT_EQ(whole[1].Head, "  second #");
  EXPECT_EQ(whole[2].Line, 5u);  // third ends at LF, then the CR ends an empty line
  EXPECT_EQ(whole[2].Head, "  #");
  EXPECT_EQ(whole[3].Line, 6u);
  EXPECT_EQ(whole[3].Head, "last of all#");
  EXPECT_EQ(wholeLines, 6u);
  for (size_t block = 1; block < text.size(); ++block) {
    uint64_t lines = 0;
    const std::vector<Mark> split = MarksOf(text, block, lines);
    ASSERT_EQ(split.size(), whole.size()) << "blocks of " << block;
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(split[i].Line, whole[i].Line) << "blocks of " << block;
      EXPECT_EQ(split[i].LineStart, whole[i].LineStart) << "blocks of " << block;
      EXPECT_EQ(split[i].Head, whole[i].Head) << "blocks of " << block;
    }
    EXPECT_EQ(lines, wholeLines);
  }
}

// Long texts of line ends of every kind, counted to random places in blocks of random sizes:
// each place's line and line start as a byte-at-a-time count gives them.
TEST(LineTrackTest, CountedInBulkAsByteByByte) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'a', 'a', '\r', '\n', '#'};
  for (int round = 0; round < 200; ++round) {
    std::string text(std::uniform_int_distribution<size_t>(0, 3000)(random), 'a');
    const int density = std::uniform_int_distribution<int>(1, 60)(random);
    for (char& c : text)
      if (std::uniform_int_distribution<int>(0, density)(random) == 0)
        c = alphabet[std::uniform_int_distribution<size_t>(3, 5)(random)];
      else if (std::uniform_int_distribution<int>(0, 7)(random) == 0)
        c = alphabet[std::uniform_int_distribution<size_t>(0, 5)(random)];
    // The model: every CR and every LF that no CR stands before.
    std::vector<Mark> expected;
    uint64_t ends = 0, lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++ends;
      if (text[i] == '\r' || text[i] == '\n') lineStart = i + 1;
      if (text[i] == '#') expected.push_back({ends + 1, lineStart, {}});
    }
    const size_t block = std::uniform_int_distribution<size_t>(1, 700)(random);
    uint64_t lines = 0;
    const std::vector<Mark> marks = MarksOf(text, block, lines);
    ASSERT_EQ(marks.size(), expected.size());
    for (size_t i = 0; i < marks.size(); ++i) {
      ASSERT_EQ(marks[i].Line, expected[i].Line) << "round " << round << ", mark " << i;
      ASSERT_EQ(marks[i].LineStart, expected[i].LineStart) << "round " << round << ", mark " << i;
    }
    EXPECT_EQ(lines, ends + (lineStart < text.size() ? 1 : 0)) << "round " << round;
  }
}

TEST(LineTrackTest, AHeadLongerThanItsRoomKeepsItsStart) {
  const std::string line = std::string(MaxHead + 300, 'a') + "#";
  for (size_t block : {size_t{5}, size_t{100}, MaxHead, line.size()}) {
    uint64_t lines = 0;
    const std::vector<Mark> marks = MarksOf(line, block, lines);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Head, std::string(MaxHead, 'a')) << "blocks of " << block;
  }
}

}  // namespace
