#include "scanner/run_driver.h"

#include <cstring>

#include "scanner/console_lines.h"
#include "scanner/decl_entries.h"
#include "scanner/report.h"
#include "textutil/case_fold.h"

namespace {

constexpr std::string_view Banner =
    " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder ";

[[noreturn]] void Abort(RunState& run, std::string_view name) {
  PrintLine(run, "Could not open ", name);
  PrintLine(run, "Program Aborted");
  StopProgram(run.Rt, StatusRefused);
}

// Puts the next entry of the list file into SourceName. The end of the list is noticed right
// after its last name is read, so that name is still processed, and an empty list or an empty
// last line yields one empty name.
bool NextListName(RunState& run) {
  if (run.ListDone) {
    run.MoreSources = false;
    return false;
  }
  ReadLine(run.Rt, run.ListFile, run.SourceName);
  CheckResult(run.Rt);
  bool atEnd = AtEnd(run.Rt, run.ListFile);
  CheckResult(run.Rt);
  if (atEnd) run.ListDone = true;
  return true;
}

void OpenSource(RunState& run) {
  OpenForReading(run.Rt, run.SourceFile, run.SourceName);
  if (TakeResult(run.Rt) != 0) Abort(run, run.SourceName);
  NoteInput(run, run.SourceFile.Handle);
  run.DisplayName = LowerCaseText(run.SourceName);
  if (!run.DisplayName.Empty() && run.DisplayName.Chars[0] >= 'a' && run.DisplayName.Chars[0] <= 'z')
    run.DisplayName.Chars[0] = static_cast<char>(run.DisplayName.Chars[0] - 32);
  run.FileLines = 0;
  TextFile& out = run.Rt.StandardOutput;
  WriteText(run.Rt, out, "* * * Processing file -> ");
  WriteText(run.Rt, out, run.DisplayName);
  EndWrite(run.Rt, out);  // on a console the line shows now and stays open for the count
  CheckResult(run.Rt);
}

void NextSource(RunState& run) {
  if (run.ListMode) {
    if (!NextListName(run)) return;
  } else if (run.Rt.Platform->FindNext(run.Search)) {
    run.SourceName = run.Search.Name;
  } else {
    run.MoreSources = false;
    return;
  }
  CloseFile(run.Rt, run.SourceFile);
  CheckResult(run.Rt);
  OpenSource(run);
}

}  // namespace

void FinishRun(RunState& run) {
  Runtime& rt = run.Rt;
  CloseFile(rt, run.SourceFile);
  CheckResult(rt);
  if (run.ReportCreated) {
    CloseFile(rt, run.ReportFile);
    CheckResult(rt);
  }
  if (run.ListMode) {
    CloseFile(rt, run.ListFile);
    CheckResult(rt);
  }
  TextFile& out = rt.StandardOutput;
  WriteText(rt, out, "Total Lines Parsed = ");
  WriteNumber(rt, out, run.TotalLines);
  EndLine(rt, out);
  CheckResult(rt);
  WriteText(rt, out, "Functions/Procedures found = ");
  WriteNumber(rt, out, run.FoundCount);
  EndLine(rt, out);
  CheckResult(rt);
}

void RunDriver(RunState& run, Host& host, const char* argument) {
  Runtime& rt = run.Rt;
  StartRuntime(rt, host);
  InstallHeapHook(run.Heap, OnHeapExhausted, &run);
  run.TotalLines = 0;
  run.FoundCount = 0;
  run.ListMode = false;
  run.ListDone = false;

  if (argument != nullptr) {
    run.SourceName = std::string_view(argument, std::strlen(argument));
    if (!run.SourceName.Empty() && run.SourceName.Chars[0] == '@') {
      run.ListName = run.SourceName.View().substr(1);
      OpenForReading(rt, run.ListFile, run.ListName);
      if (TakeResult(rt) != 0) Abort(run, run.SourceName);
      run.MoreSources = true;
      run.ListMode = true;
      NextListName(run);
    } else {
      run.MoreSources = false;
    }
  } else {
    run.MoreSources = true;
    if (!host.FindFirst("*.PRG", run.Search)) {
      PrintLine(run, "No PRG files found to process, Program aborted");
      StopProgram(rt, StatusRefused);
    }
    run.SourceName = run.Search.Name;
  }

  PrintLine(run, Banner);
  ReportCapacity(run);
  OpenSource(run);
  FixReportName(run);
  run.List = DeclList{};

  for (;;) {
    bool atEnd = AtEnd(rt, run.SourceFile);
    CheckResult(rt);
    if (atEnd) {
      TextFile& out = rt.StandardOutput;
      WriteText(rt, out, "   Lines Parsed = ");
      WriteNumber(rt, out, run.FileLines);
      EndLine(rt, out);
      CheckResult(rt);
      if (run.MoreSources) NextSource(run);
      if (run.MoreSources) continue;
      WriteReport(run);
      FinishRun(run);
      StopProgram(rt, StatusDone);
    }
    ReadLine(rt, run.SourceFile, run.Parsed.Line);
    CheckResult(rt);
    ++run.TotalLines;
    ++run.FileLines;
    if (!MayDeclare(run.Parsed.Line)) continue;
    ParseLine(run.Parsed);
    if (IsDeclaration(run.Parsed)) InsertEntry(run.List, MakeEntry(run));
  }
}
