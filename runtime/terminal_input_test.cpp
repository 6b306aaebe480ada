// Typed lines as the console delivered them: LF made CR LF in line mode, a read of nothing made
// a Ctrl-Z, and raw bytes passed on as they came.
#include "runtime/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the two steps of a terminal read separately, without a terminal: how many bytes to ask
// for, and how the delivered bytes are rewritten in place. Each case gives the bytes delivered,
// the buffer's room and the bytes handed on.
TEST(TerminalInputTest, ConsoleBytes) {
  struct Case {
    const char* What;
    std::string Delivered;
    size_t Size;
    bool LineMode;
    std::string Handed;
  };
  // In the tightest fit 127 bytes arrive and the added CR makes exactly 128. In the last case 4
  // bytes and 2 LFs would need 6, but there is room for 5.
  const std::vector<Case> cases = {
      {"a line ended by Enter", "MAIN.PRG\n", 128, true, "MAIN.PRG\r\n"},
      {"Enter alone", "\n", 128, true, "\r\n"},
      {"Ctrl-D: nothing delivered", "", 128, true, "\x1a"},
      {"nothing delivered in raw mode", "", 128, false, "\x1a"},
      {"a line that fills the request, which left room for its CR", std::string(126, 'x') + "\n",
       128, true, std::string(126, 'x') + "\r\n"},
      {"a line cut by the request, its LF still to come", std::string(127, 'x'), 128, true,
       std::string(127, 'x')},
      {"a CR typed in raw mode stays", "A.PRG\r", 128, false, "A.PRG\r"},
      {"an LF typed in raw mode stays", "A\nB", 128, false, "A\nB"},
      {"Ctrl-D after text: the text without a line end", "PROC X", 128, true, "PROC X"},
      {"more than fits is passed on unchanged", "a\nb\n", 5, true, "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string buffer = c.Delivered;
    // The filler makes a count that is too large show up as '#' in the comparison.
    buffer.resize(c.Size, '#');
    size_t n = ConsoleBytes(buffer.data(), c.Delivered.size(), c.Size, c.LineMode);
    EXPECT_EQ(buffer.substr(0, n), c.Handed);
  }
}

TEST(TerminalInputTest, LineModeLeavesRoomForTheCarriageReturn) {
  EXPECT_EQ(TerminalRequest(128, true), 127u);
  EXPECT_EQ(TerminalRequest(128, false), 128u);
  // A single byte cannot be given up, or the request would be for nothing.
  EXPECT_EQ(TerminalRequest(1, true), 1u);
}

}  // namespace
