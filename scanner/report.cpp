#include "scanner/report.h"

#include "scanner/console_lines.h"
#include "textutil/text_routines.h"

namespace {

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

void Prefetch(const DeclEntry* entry) {
  if (entry == nullptr) return;
  __builtin_prefetch(entry);
  __builtin_prefetch(reinterpret_cast<const char*>(entry) + sizeof(DeclEntry) - 1);
}

}  // namespace

void FixReportName(RunState& run) {
  run.ReportName = ReplaceExtension(run.SourceName, "FUN");
  run.ReportExisted = run.Rt.Platform->IdentifyName(run.ReportName, run.ReportIdentity);
  if (run.ListMode) NoteInput(run, run.ListFile.Handle);
  NoteInput(run, run.SourceFile.Handle);
}

void NoteInput(RunState& run, int handle) {
  FileIdentity input;
  if (run.ReportExisted && !run.ReportIsInput && run.Rt.Platform->IdentifyHandle(handle, input) &&
      SameFile(input, run.ReportIdentity))
    run.ReportIsInput = true;
}

void WriteReport(RunState& run) {
  Runtime& rt = run.Rt;
  FileIdentity now;
  if (run.ReportIsInput && rt.Platform->IdentifyName(run.ReportName, now) &&
      SameFile(now, run.ReportIdentity)) {
    PrintLine(run, "Report file ", run.ReportName, " is one of the sources, not overwritten");
    PrintLine(run, "Program Aborted");
    StopProgram(rt, StatusRefused);
  }

  CreateForWriting(rt, run.ReportFile, run.ReportName);
  if (TakeResult(rt) != 0) {
    PrintLine(run, "Could not open ", run.ReportName);
    PrintLine(run, "Program Aborted");
    StopProgram(rt, StatusRefused);
  }
  run.ReportCreated = true;

  TextFile& report = run.ReportFile;
  WriteText(rt, report, "  ***** Function/Procedure XREF *****");
  EndLine(rt, report);
  CheckResult(rt);
  WriteChar(rt, report, ' ', 0);
  EndLine(rt, report);
  CheckResult(rt);

  // The walk along Next waits on memory at every entry; a cursor through the index a few keys
  // ahead has the entries fetched before the walk reaches them.
  IndexCursor ahead;
  StartCursor(ahead, run.List);
  for (int i = 0; i < 16; ++i) Prefetch(NextKeyEntry(ahead));
  for (const DeclEntry* entry = run.List.Head; entry != nullptr; entry = entry->Next) {
    Prefetch(NextKeyEntry(ahead));
    BoundedString<133> line = PadRight(entry->Name, 20);
    line.Append("  ");
    line.Append(PadRight(entry->FileName, 12));
    line.Append("  ");
    line.Append(PadLeft(entry->LineText, 5));
    line.Append("  ");
    line.Append(entry->Kind);
    WriteText(rt, report, line);
    EndLine(rt, report);
    CheckResult(rt);
  }
}
