#include "scanner/output_file.h"

#include "scanner/console.h"

namespace {

// The output opened already is closed as it stands: nothing has been written into it, and a
// failure of the close could only have lost what it never held.
void CloseUnwritten(RunState& run) {
  if (run.ReportFile.Mode == FileMode::Closed) return;
  CloseFile(run.Rt, run.ReportFile);
  TakeResult(run.Rt);
}

[[noreturn]] void Refuse(RunState& run, std::string_view name, const OutputKind& kind,
                         std::string_view why) {
  CloseUnwritten(run);
  char shown[ReportNameText::Capacity];
  PrintLine(run, kind.Label, run.Rt.Platform->ShownName(name, shown), why);
  PrintLine(run, ConsoleText::Aborted);
  StopProgram(run.Rt, StatusRefused);
}

[[noreturn]] void CouldNotCreate(RunState& run, std::string_view name) {
  CloseUnwritten(run);
  StopCouldNotOpen(run, name);
}

// Refuses an output that would be File: one of the files the run read, or the console's.
void RefuseIfRead(RunState& run, std::string_view name, const OutputKind& kind,
                  const FileIdentity& file) {
  if (WasRead(run.Inputs, file)) Refuse(run, name, kind, ConsoleText::IsASource);
  // A console redirected into the output's file: each would be written over the other.
  Host& host = *run.Rt.Platform;
  FileIdentity console;
  if (host.IsRegularFile(Host::StandardOutputHandle) &&
      host.IdentifyHandle(Host::StandardOutputHandle, console) && SameFile(file, console))
    Refuse(run, name, kind, ConsoleText::IsTheConsole);
}

// Whether Line, the first of a file, is one a tags file begins with: a pseudo-tag, or a tag of
// a name, a file and an address.
bool IsTagsLine(std::string_view line) {
  if (line.substr(0, 6) == "!_TAG_") return true;
  const size_t name = line.find('\t');
  if (name == 0 || name == std::string_view::npos) return false;
  const size_t file = line.find('\t', name + 1);
  return file != std::string_view::npos && file > name + 1 && file + 1 < line.size();
}

// Whether the file of Name, which is File, begins as a tags file does, told from the start of
// its first line. One that cannot be read, or that is another file by now, is no tags file the
// run may replace.
bool BeginsAsTags(RunState& run, std::string_view name, const FileIdentity& file) {
  Host& host = *run.Rt.Platform;
  int handle = -1;
  if (host.OpenRead(name, handle) != 0) return false;
  FileIdentity opened;
  char start[4096];
  size_t got = 0;
  const bool same = host.IdentifyHandle(handle, opened) && SameFile(opened, file);
  const bool read = same && host.ReadAt(handle, 0, start, sizeof start, got) == 0;
  host.Close(handle);
  NoticeBreak(run.Rt);
  std::string_view line(start, read ? got : 0);
  line = line.substr(0, line.find_first_of("\r\n"));
  return read && IsTagsLine(line);
}

}  // namespace

void OpenOutput(RunState& run, std::string_view name, const OutputKind& kind) {
  Runtime& rt = run.Rt;
  Host& host = *rt.Platform;
  // Decided now, against every file the run read: a source may have come to bear the output's
  // name only while the run went on. First by the name, before anything is opened, so that a
  // FIFO the run read is never opened for writing and waited on.
  FileIdentity file;
  if (host.IdentifyName(name, file)) RefuseIfRead(run, name, kind, file);
  // Then on the file opened, which the name may have come to mean only since: it keeps every
  // byte until it is known to be none of them. The open of a FIFO waits for its reader, once
  // the console shows all that comes before.
  WriteOutConsole(rt);
  CheckResult(rt, CheckSite::ConsoleBeforeOutput);
  OpenForWriting(rt, run.ReportFile, name);
  if (TakeResult(rt) != 0) CouldNotCreate(run, name);
  const int handle = run.ReportFile.Handle;
  const bool identified = host.IdentifyHandle(handle, file);
  if (identified) RefuseIfRead(run, name, kind, file);
  // An ordinary file with something in it is replaced by a tags file only when it is one.
  uint64_t size = 0;
  if (kind.Tags && host.IsRegularFile(handle) && host.FileSize(handle, size) && size > 0 &&
      !(identified && BeginsAsTags(run, name, file)))
    Refuse(run, name, kind, ConsoleText::IsNoTagsFile);
  // A pipe that this process reads as well: the output would come back to it alone, which
  // never reads it, and would wait there for ever once it filled the pipe.
  if (host.ReadInThisProcess(handle)) CouldNotCreate(run, name);
  // Written over from its start: a stop before its end leaves none of its old bytes.
  rt.CutAtStop = &run.ReportFile;
  run.ReportCreated = true;
}

void FinishOutput(RunState& run) {
  EndWrittenFile(run.Rt, run.ReportFile);
  CheckResult(run.Rt, CheckSite::OutputEnd);
  run.Rt.CutAtStop = nullptr;
}
