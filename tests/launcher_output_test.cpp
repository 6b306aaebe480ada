// Wine's own lines on the standard error told from the tool's: the tests that expect silence
// there hold the tool to it under Wine too, while Wine's errors are kept for a failure's report.
#include <gtest/gtest.h>

#include <string_view>

#include "tests/console_text.h"
#include "tests/launcher_output.h"

namespace {

struct LineCase {
  std::string_view line;
  bool wine;
};

const LineCase LineCases[] = {
    // Wine's, as it writes them
    {"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018",
     true},
    {"0048:err:winediag:nodrv_CreateWindow Application tried to create a window", true},
    {"0024:fixme:ntdll:NtQuerySystemInformation info_class SYSTEM_PERFORMANCE_INFORMATION", true},
    {"0020:0024:warn:file:NtCreateFile with a process id", true},
    {"1234.567:0024:trace:server:send_request with a time stamp", true},
    {"wine: could not load kernel32.dll, status c0000135", true},
    {"wine client error:2c: write: Bad file descriptor", true},
    {"wineserver: chdir to /root/.wine: No such file or directory", true},
    // anything else stays the tool's
    {"Could not open NOPE.PRG", false},
    {"", false},
    {"err: no channel after the class", false},
    {"err::function with an empty channel", false},
    {"0024:note:ntdll:no such class", false},
    {"S00.PRG:err:x:hexless field before the class", false},
    {"wine32 is missing", false},
    {"Error:ntdll:capitalised class", false},
};

TEST(LauncherOutputTest, WinesLinesAreToldFromOthers) {
  for (const LineCase& c : LineCases) EXPECT_EQ(IsWineLine(c.line), c.wine) << Shown(c.line);
}

// The tool's bytes come through exactly, line ends and an unended last line included.
TEST(LauncherOutputTest, SplitKeepsBothSidesInOrder) {
  const LauncherSplit split = SplitLauncherLines(
      "0048:err:winediag:first\n"
      "tool line one\r\n"
      "wine: second\n"
      "\n"
      "0050:fixme:hid:third\n"
      "tool's last, unended");
  EXPECT_EQ(split.Tool, "tool line one\r\n\ntool's last, unended");
  EXPECT_EQ(split.Launcher, "0048:err:winediag:first\nwine: second\n0050:fixme:hid:third\n");
  EXPECT_EQ(SplitLauncherLines("").Tool, "");
  EXPECT_EQ(SplitLauncherLines("wine: unended").Launcher, "wine: unended");
}

}  // namespace
