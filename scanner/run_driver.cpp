#include "scanner/run_driver.h"

#include "scanner/capacity.h"
#include "scanner/console.h"
#include "scanner/decl_entries.h"
#include "scanner/outputs.h"
#include "textutil/case_fold.h"

namespace {

// A failure of the list or the search, at the place where it was checked, or a list that
// could not be opened (its "@NAME" in SourceName); nothing when the step found a name or the
// end.
void StopOnNameStep(RunState& run, const NameStep& step) {
  if (step.Refused) StopCouldNotOpen(run, run.SourceName);
  if (step.Failure != 0) StopOnFailure(run.Rt, step.Failure, LocationOf(step.Place));
}

// What opening a source shows: its display name, the counts started, the progress prefix; the
// file is one the run read.
void BeginSource(RunState& run) {
  // The shown name, of any length, with its letters folded to small ones: in the OEM code page
  // of Windows names as the tool folds them everywhere, in any other name the ASCII letters
  // alone, so that a UTF-8 name stays itself.
  NameText& display = run.DisplayName;
  Host& host = *run.Rt.Platform;
  const std::string_view shown = host.ShownName(run.SourceName, display.Chars);
  display.Length = static_cast<NameText::LengthType>(shown.size());
  if (host.WindowsNames())
    LowerCaseInto(shown.data(), shown.size(), display.Chars);
  else
    AsciiLowerCaseInto(shown.data(), shown.size(), display.Chars);
  if (!display.Empty() && display.Chars[0] >= 'a' && display.Chars[0] <= 'z')
    display.Chars[0] = static_cast<char>(display.Chars[0] - 32);
  run.FileLines = run.CountFrom;
  run.SourceSlot = NoSourceSlot;
  TextFile& out = run.Rt.StandardOutput;
  WriteText(run.Rt, out, ConsoleText::Processing);
  WriteText(run.Rt, out, run.DisplayName);
  EndWrite(run.Rt, out);  // on a console the line shows now and stays open for the count
  CheckResult(run.Rt, CheckSite::SourceProgress);
  KeepSourceIdentity(run);
}

// A source the tags file cannot name: "Could not open NAME", as for one that could not be
// opened, and nothing of it kept but that the run read it; it is still read to its end, where a
// reader may have read it ahead.
void SkipSource(RunState& run) {
  PrintCouldNotOpen(run, run.SourceName);
  ++run.SourcesSkipped;
  KeepSourceIdentity(run);
  const uint64_t total = run.TotalLines;
  run.FileLines = run.CountFrom;
  run.SourceSlot = NoSourceSlot;
  run.DropDeclarations = true;
  const ScanEnd end = ReadSource(run);
  run.DropDeclarations = false;
  if (end.Failure != 0) StopOnFailure(run.Rt, end.Failure, LocationOf(end.Place));
  run.TotalLines = total;
}

void EndSource(RunState& run) {
  Runtime& rt = run.Rt;
  TextFile& out = rt.StandardOutput;
  WriteText(rt, out, ConsoleText::LinesParsed);
  WriteNumber(rt, out, run.FileLines);
  EndLine(rt, out);
  CheckResult(rt, CheckSite::SourceLinesParsed);
}

}  // namespace

void FinishRun(RunState& run) {
  Runtime& rt = run.Rt;
  CloseSource(run);
  CheckResult(rt, CheckSite::LastSourceClose);
  CloseOutputs(run);
  if (run.Names.ListOpen) {
    CloseNames(run.Names, rt);
    CheckResult(rt, CheckSite::LastListClose);
  }
  TextFile& out = rt.StandardOutput;
  WriteText(rt, out, ConsoleText::TotalLines);
  WriteNumber(rt, out, run.TotalLines);
  EndLine(rt, out);
  CheckResult(rt, CheckSite::TotalLinesLine);
  WriteText(rt, out, ConsoleText::Found);
  WriteNumber(rt, out, run.FoundCount);
  EndLine(rt, out);
  CheckResult(rt, CheckSite::FoundLine);
}

void RunDriver(RunState& run, Host& host, std::span<const char* const> arguments) {
  Runtime& rt = run.Rt;
  StartRuntime(rt, host);
  InstallHeapHook(run.Heap, OnHeapExhausted, &run);
  run.TotalLines = run.CountFrom;
  run.FoundCount = 0;
  // What the run writes, chosen once: all it does with its sources follows from that.
  ChooseOutputs(run, host);

  // "--help" or "--version" alone asks for the usage or the version; a file of that name is
  // still reached as "./--help".
  if (arguments.size() == 1 && std::string_view(arguments[0]) == "--help") {
    for (std::string_view line : ConsoleText::Usage) PrintLine(run, line);
    StopProgram(rt, StatusDone);
  }
  if (arguments.size() == 1 && std::string_view(arguments[0]) == "--version") {
    PrintLine(run, ConsoleText::Version);
    StopProgram(rt, StatusDone);
  }

  // The first name before anything is printed: a first list that cannot be opened, and a
  // search without arguments that finds nothing, stop the run before the banner.
  StartNames(run.Names, arguments, host.ExpandsWildcards());
  run.Names.Trees = run.Outputs.NamesSources;
  if (!StartFilesRead(run.Inputs, host, ListArgumentCount(run.Names))) {
    PrintOutOfMemory(run);
    StopProgram(rt, StatusRefused);
  }
  const NameStep first = TakeFirstName(run);
  StopOnNameStep(run, first);
  if (!first.Found) {
    PrintLine(run, ConsoleText::NoSources);
    StopProgram(rt, StatusRefused);
  }

  PrintLine(run, ConsoleText::Banner);
  ReportCapacity(run);
  StartFeed(run);
  OpenOutputsBySource(run);
  // Open, read, close, next: the next name first, then the current source is closed, then the
  // next one opened. A run whose outputs pass over a source it cannot open goes on.
  const RunOutputs& outputs = run.Outputs;
  for (bool firstSource = true;;) {
    const FailureNumber opened = OpenSource(run);
    if (opened == 0 && outputs.NamesSources && !NameSourceForOutputs(run)) {
      SkipSource(run);
    } else if (opened == 0) {
      BeginSource(run);
      // The report is named after the first source, once it is open.
      if (firstSource) NameReport(run);
      firstSource = false;
      const ScanEnd end = ReadSource(run);
      if (end.Failure != 0) StopOnFailure(rt, end.Failure, LocationOf(end.Place));
      EndSource(run);
      EndSections(run);
    } else if (outputs.PassesUnopened) {
      PrintCouldNotOpen(run, run.SourceName);
      ++run.SourcesSkipped;
    } else {
      StopCouldNotOpen(run, run.SourceName);
    }
    const NameStep next = NextSource(run);
    StopOnNameStep(run, next);
    if (!next.Found) break;
    CloseSource(run);
    CheckResult(rt, CheckSite::SourceClose);
  }
  WriteOutputs(run);
  FinishRun(run);
  StopAfterWholeRun(rt, run.SourcesSkipped > 0 ? StatusRefused : StatusDone);
}
