// The stop sequence: the standard output written out first, the handlers put back, then the
// failure line one character at a time, and the low eight bits of the status as exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <set>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/testing/test_host.h"

namespace {

// Checks how a run ends by letting it really end: the test host's Exit throws ExitCalled, which
// unwinds the body out of the runtime and lands in RunUntilStop. That helper copies the exit
// status, the collected output and the recorded host calls into a Stopped, since the host itself
// goes when it returns. Each test hands in a body that brings about one kind of stop, then
// compares what is left. Where the order of steps matters, the call list shows it; the output
// string alone could not. The last test starts no run and checks the table of failure locations.
struct Stopped {
  int Status = -1;
  std::string Output;
  std::vector<HostCall> Calls;
};

// Starts a runtime on a test host, lets Body work and end the run, and tells how it ended.
template <typename Body>
Stopped RunUntilStop(bool outputIsDevice, Body body) {
  // Declared before the runtime, so it is destroyed after it: the runtime works through this host
  // until its own end.
  TestHost host;
  host.OutputIsDevice = outputIsDevice;
  auto rt = std::make_unique<Runtime>();
  StartRuntime(*rt, host);
  Stopped stopped;
  try {
    body(*rt, host);
    // Reached when the body comes back without a stop. The failure is not fatal, so Status keeps
    // its -1, which matches none of the expected statuses.
    ADD_FAILURE() << "the run did not stop";
  } catch (const ExitCalled& exit) {
    stopped.Status = exit.Status;
  }
  stopped.Output = host.Output;
  stopped.Calls = host.Calls;
  return stopped;
}

TEST(StopTest, FailureLineHasThreeDigitsAndTheLocation) {
  struct Case {
    uint16_t Number;
    FailureLocation Location;
    const char* Line;
    int Status;
  };
  // The last row parts the two uses of the number: the line prints 300 in full, while the exit
  // status keeps the low eight bits, 300 - 256 = 44. The small numbers and segments show that
  // zeros fill up to three decimal and four hex digits.
  const std::vector<Case> cases = {
      {2, {0x1234, 0xABCD}, "Runtime error 002 at 1234:ABCD.\r\n", 2},
      {100, {0x582D, 0x0058}, "Runtime error 100 at 582D:0058.\r\n", 100},
      {161, {0x0000, 0xFFFF}, "Runtime error 161 at 0000:FFFF.\r\n", 161},
      {300, {0x00A0, 0x000B}, "Runtime error 300 at 00A0:000B.\r\n", 300 & 0xFF},
  };
  for (const Case& c : cases) {
    Stopped stopped = RunUntilStop(true, [&](Runtime& rt, TestHost&) {
      StopOnFailure(rt, c.Number, c.Location);
    });
    EXPECT_EQ(stopped.Status, c.Status) << c.Number;
    EXPECT_EQ(stopped.Output, c.Line) << c.Number;
  }
}

// The output is no device here, so the text is still in the buffer when the failure comes.
// StopSequence has to close the standard output before it writes the failure line straight to the
// host; the other way round the line would stand before the text.
TEST(StopTest, StandardOutputIsWrittenOutBeforeTheFailureLine) {
  Stopped stopped = RunUntilStop(false, [](Runtime& rt, TestHost&) {
    WriteText(rt, rt.StandardOutput, "* * * Processing file -> A.prg");
    EndWrite(rt, rt.StandardOutput);
    StopOnFailure(rt, 100, FailureLocation{0x0001, 0x0002});
  });
  // 33 characters with CR LF, so 35 calls are expected: one for the text, one for the handlers, 33
  // for the line. The exact count also shows that closing the standard streams reaches the host as
  // no Close.
  const std::string line = "Runtime error 100 at 0001:0002.\r\n";
  EXPECT_EQ(stopped.Status, 100);
  EXPECT_EQ(stopped.Output, "* * * Processing file -> A.prg" + line);
  // The buffered text in one write, the handlers put back, then the line byte by byte.
  ASSERT_EQ(stopped.Calls.size(), 2 + line.size());
  EXPECT_EQ(stopped.Calls[0].Kind, CallKind::Write);
  EXPECT_EQ(stopped.Calls[0].Size, 30u);
  EXPECT_EQ(stopped.Calls[1].Kind, CallKind::RestoreHandlers);
  for (size_t i = 2; i < stopped.Calls.size(); ++i) {
    EXPECT_EQ(stopped.Calls[i].Kind, CallKind::Write);
    EXPECT_EQ(stopped.Calls[i].Handle, Host::StandardOutputHandle);
    EXPECT_EQ(stopped.Calls[i].Size, 1u);
  }
}

// StatusDone takes the way through StopAfterWholeRun, the other two go straight to StopSequence;
// all must write the buffered text once. With no failure line to follow, putting back the handlers
// is the last call recorded.
TEST(StopTest, StopProgramEndsWithTheStatusAndNoMessage) {
  for (int status : {StatusDone, StatusRefused, StatusBreak}) {
    Stopped stopped = RunUntilStop(false, [&](Runtime& rt, TestHost&) {
      WriteText(rt, rt.StandardOutput, "Program Aborted");
      EndLine(rt, rt.StandardOutput);
      StopProgram(rt, status);
    });
    EXPECT_EQ(stopped.Status, status);
    EXPECT_EQ(stopped.Output, "Program Aborted\r\n");
    ASSERT_FALSE(stopped.Calls.empty());
    EXPECT_EQ(stopped.Calls.back().Kind, CallKind::RestoreHandlers);
  }
}

// A run that did its work must still fail when its last text cannot be written. The second
// statement waits in the buffer until StopAfterWholeRun closes the output; that write is the
// second of the run and fails with 101, so StopOnFailure takes over from status 0.
TEST(StopTest, FailedLastWriteOutOfTheConsoleIsNoSuccess) {
  Stopped stopped = RunUntilStop(false, [](Runtime& rt, TestHost& host) {
    WriteText(rt, rt.StandardOutput, " Tolvarn 1.2");  // the first statement goes out at once
    EndLine(rt, rt.StandardOutput);
    WriteText(rt, rt.StandardOutput, "Functions/Procedures found = 12");
    EndLine(rt, rt.StandardOutput);
    FailCall(host, CallKind::Write, 2, 101);
    StopProgram(rt, StatusDone);
  });
  EXPECT_EQ(stopped.Status, 101);
  // 14 bytes are the first statement with its CR LF, 33 the failure line. The failed write adds
  // nothing, and the line's own writes, from the third on, go through because the plan covers one
  // call.
  EXPECT_EQ(stopped.Output.size(), 14u + 33u);
  stopped.Output.erase(0, 14);
  EXPECT_TRUE(stopped.Output.starts_with("Runtime error 101 at ")) << stopped.Output;
}

// The file exists with size 0 because its text is still in the TextFile when the run stops. The
// handle stays open until the test host's destructor closes it directly on the real host, which
// leaves no Close in the list.
TEST(StopTest, OtherFilesAreNeitherWrittenOutNorClosed) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvarn-st-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(pattern.data());
  std::string path = (dir / "REPORT.FUN").string();
  // Kept outside the body, so that it outlives the unwinding that Exit starts.
  auto report = std::make_unique<TextFile>();
  Stopped stopped = RunUntilStop(true, [&](Runtime& rt, TestHost&) {
    CreateForWriting(rt, *report, path);
    WriteText(rt, *report, "still buffered");
    EndLine(rt, *report);
    StopProgram(rt, StatusDone);
  });
  EXPECT_EQ(stopped.Status, 0);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  for (const HostCall& call : stopped.Calls) EXPECT_NE(call.Kind, CallKind::Close);
  std::filesystem::remove_all(dir);
}

TEST(StopTest, KeyboardBreakStopsWith255AndNoFailureLine) {
  Stopped stopped = RunUntilStop(true, [](Runtime& rt, TestHost& host) {
    // Pieces of 7 bytes make the reads "first", CR, LF and then "second", CR. The break counts as
    // requested once the second read has been counted, so the first line still arrives whole.
    SetInput(host, "first\r\nsecond\r\n", 7);
    host.BreakAfterReads = 2;
    char dest[133];
    const size_t length = ReadLineInto(rt, rt.StandardInput, dest, 133);
    EXPECT_EQ(std::string(dest, length), "first");
    // Has no end of its own: the stop must come out of a read, as an exception through this loop.
    for (;;) ReadLineInto(rt, rt.StandardInput, dest, 133);
  });
  EXPECT_EQ(stopped.Status, 255);
  EXPECT_EQ(stopped.Output, "");
}

TEST(StopTest, CheckResultReturnsWhenNothingIsPending) {
  Stopped stopped = RunUntilStop(true, [](Runtime& rt, TestHost&) {
    CheckResult(rt, CheckSite::ConsoleLine);
    WriteText(rt, rt.StandardOutput, "went on");
    EndLine(rt, rt.StandardOutput);
    // Set by hand in place of a failed operation: the same check that returned above with 0
    // pending must now end the run with this number.
    rt.PendingResult = 101;
    CheckResult(rt, CheckSite::ConsoleLine);
  });
  EXPECT_EQ(stopped.Status, 101);
  EXPECT_EQ(stopped.Output.substr(0, 9), "went on\r\n");
  EXPECT_EQ(stopped.Output.substr(9, 21), "Runtime error 101 at ");
}

TEST(StopTest, EveryCheckHasALocationOfItsOwnThatStaysPut) {
  // The locations that failure lines have printed, which users' scripts and notes hold: each
  // stays with its check however the code around it moves.
  const struct {
    CheckSite Site;
    const char* Printed;
  } known[] = {
      {CheckSite::ConsoleLastText, "FAE3:003F"},  {CheckSite::CapacityLine, "2920:000E"},
      {CheckSite::ConsoleLine, "8B05:0035"},      {CheckSite::ConsoleBeforeOutput, "54A4:0054"},
      {CheckSite::OutputEnd, "54A4:0069"},        {CheckSite::ReportTitle, "660A:004E"},
      {CheckSite::ReportSpaceLine, "660A:0051"},  {CheckSite::ReportLines, "660A:0061"},
      {CheckSite::SourceProgress, "582D:002B"},   {CheckSite::SourceLinesParsed, "582D:0035"},
      {CheckSite::LastSourceClose, "582D:003D"},  {CheckSite::OutputClose, "582D:0040"},
      {CheckSite::LastListClose, "582D:0044"},    {CheckSite::TotalLinesLine, "582D:004A"},
      {CheckSite::FoundLine, "582D:004E"},        {CheckSite::SourceClose, "582D:0090"},
      {CheckSite::ListLineRead, "D0BE:003C"},     {CheckSite::ListEndTest, "D0BE:003E"},
      {CheckSite::ListClose, "D0BE:0047"},        {CheckSite::SearchNext, "D0BE:0052"},
      {CheckSite::WildcardFirst, "D0BE:0077"},    {CheckSite::SourceEndTest, "B473:003D"},
      {CheckSite::SourceLineRead, "B473:0040"},   {CheckSite::TagsPseudoTags, "2581:0047"},
      {CheckSite::TagsLines, "2581:0050"},
  };
  // Compares the printed form, since that is what users have kept. Nine characters and the closing
  // null fill the ten bytes.
  for (const auto& k : known) {
    const FailureLocation at = LocationOf(k.Site);
    char printed[10];
    std::snprintf(printed, sizeof printed, "%04X:%04X", at.Segment, at.Offset);
    EXPECT_STREQ(printed, k.Printed) << "check " << static_cast<int>(k.Site);
  }
  // The table is in the order of the sites, and no two checks print the same location.
  std::set<uint32_t> seen;
  for (size_t i = 0; i < std::size(CheckSites); ++i) {
    // A site's value must equal its row, so a new site's row goes to the same place in CheckSites
    // as the site has in the enumeration.
    EXPECT_EQ(static_cast<size_t>(CheckSites[i].Site), i);
    const FailureLocation at = CheckSites[i].Location;
    // Segment and offset make one key: FAE3:003F becomes 0xFAE3003F. Widening to 32 unsigned bits
    // first keeps a high segment from being shifted into a sign bit.
    EXPECT_TRUE(seen.insert(uint32_t{at.Segment} << 16 | at.Offset).second)
        << "check " << i << " prints the location of another";
    EXPECT_FALSE(CheckSites[i].What.empty());
  }
}

}  // namespace

