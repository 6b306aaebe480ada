#include "scanner/output_file.h"

#include "scanner/console.h"

namespace {

// The output opened already is closed and, when it was a replacement, removed: nothing has been
// written into it, and a failure of the close could only have lost what it never held.
void CloseUnwritten(RunState& run, Output& output) {
  if (output.File.Mode != FileMode::Closed) {
    CloseFile(run.Rt, output.File);
    TakeResult(run.Rt);
  }
  if (output.Replaces) {
    KeepAtStop(run.Rt, output.Replace);
    output.Replaces = false;
    run.Rt.Platform->DiscardReplacement(output.Replace);
  }
  output.Open = false;
}

[[noreturn]] void Refuse(RunState& run, Output& output, std::string_view why) {
  CloseUnwritten(run, output);
  char shown[ReportNameText::Capacity];
  PrintLine(run, output.Format->Label, run.Rt.Platform->ShownName(output.Name, shown), why);
  PrintLine(run, ConsoleText::Aborted);
  StopProgram(run.Rt, StatusRefused);
}

[[noreturn]] void CouldNotCreate(RunState& run, Output& output) {
  CloseUnwritten(run, output);
  StopCouldNotOpen(run, output.Name);
}

// Why File may not be the output: it is one of the files the run read, or the console's file,
// each of which would be written over; nothing when it may.
std::string_view RefusalOf(RunState& run, const FileIdentity& file) {
  if (WasRead(run.Inputs, file)) return ConsoleText::IsASource;
  Host& host = *run.Rt.Platform;
  FileIdentity console;
  if (host.IsRegularFile(Host::StandardOutputHandle) &&
      host.IdentifyHandle(Host::StandardOutputHandle, console) && SameFile(file, console))
    return ConsoleText::IsTheConsole;
  return {};
}

void RefuseIfRead(RunState& run, Output& output, const FileIdentity& file) {
  const std::string_view why = RefusalOf(run, file);
  if (!why.empty()) Refuse(run, output, why);
}

// Whether the file of the output's name, which is File, is one of its kind, told from its start.
// One that cannot be read, or that is another file by now, is none the run may replace.
bool IsOfKind(RunState& run, Output& output, const FileIdentity& file) {
  Host& host = *run.Rt.Platform;
  int handle = -1;
  if (host.OpenRead(output.Name, handle) != 0) return false;
  FileIdentity opened;
  // The output's own buffer holds the start: nothing has been written into it yet.
  static_assert(sizeof output.File.Buffer >= KindLookedAt);
  char* start = reinterpret_cast<char*>(output.File.Buffer);
  size_t got = 0;
  const bool same = host.IdentifyHandle(handle, opened) && SameFile(opened, file);
  const bool read = same && host.ReadAt(handle, 0, start, KindLookedAt, got) == 0;
  host.Close(handle);
  NoticeBreak(run.Rt);
  return read && output.Format->IsOfKind(std::string_view(start, got), got < KindLookedAt);
}

// What PutReplacement asks of the file it is about to replace: that it is none the run read,
// nor the console's; a file that came under the name since it was judged is judged so too.
struct ReplaceCheck {
  RunState* Run;
  std::string_view Why;
};

bool MayReplace(void* context, const FileIdentity& file) {
  ReplaceCheck& check = *static_cast<ReplaceCheck*>(context);
  check.Why = RefusalOf(*check.Run, file);
  return check.Why.empty();
}

// An output that is no ordinary file (a FIFO, a device, a pipe or socket given by name) is
// written to directly: it has no old bytes to keep, and a reader on its other side reads it as
// it comes.
void OpenDirect(RunState& run, Output& output) {
  Runtime& rt = run.Rt;
  Host& host = *rt.Platform;
  // The open of a FIFO waits for its reader, once the console shows all that comes before.
  OpenForWriting(rt, output.File, output.Name);
  if (TakeResult(rt) != 0) CouldNotCreate(run, output);
  const int handle = output.File.Handle;
  FileIdentity file;
  if (host.IdentifyHandle(handle, file)) RefuseIfRead(run, output, file);
  // A pipe that this process reads as well: the output would come back to it alone, which
  // never reads it, and would wait there for ever once it filled the pipe.
  if (host.ReadInThisProcess(handle)) CouldNotCreate(run, output);
}

}  // namespace

void OpenOutput(RunState& run, Output& output) {
  Runtime& rt = run.Rt;
  Host& host = *rt.Platform;
  const std::string_view name = output.Name;
  const OutputFormat& format = *output.Format;
  // Decided now, against every file the run read: a source may have come to bear the output's
  // name only while the run went on. First by the name, before anything is opened, so that a
  // FIFO the run read is never opened for writing and waited on.
  WriteOutConsole(rt);
  CheckResult(rt, CheckSite::ConsoleBeforeOutput);
  NoticeBreak(rt);  // nothing is made after a break
  const FailureNumber failure = host.CreateReplacement(name, output.Replace);
  if (failure == 0 && !output.Replace.Direct) {
    output.Replaces = true;
    DiscardAtStop(rt, output.Replace);
    BindForWriting(rt, output.File, output.Replace.Handle);
    output.File.WriteBack = true;  // a new disk file, made durable before it takes its place
  }
  NoticeBreak(rt);
  if (failure != 0) CouldNotCreate(run, output);
  if (output.Replace.Direct) {
    // Decided against every file the run read: first by the name, before anything is opened,
    // so that a FIFO the run read is never opened for writing and waited on; then on the file
    // opened.
    FileIdentity named;
    if (host.IdentifyName(name, named)) RefuseIfRead(run, output, named);
    OpenDirect(run, output);
  } else {
    // The file there now, which a source may have come to be only while the run went on, is
    // judged against every file the run read; and a file of another kind is never replaced.
    if (output.Replace.Existed) {
      RefuseIfRead(run, output, output.Replace.Current);
      if (format.IsOfKind != nullptr && !IsOfKind(run, output, output.Replace.Current))
        Refuse(run, output, format.NotOfKind);
    }
  }
  output.Open = true;
}

void FinishOutput(RunState& run, Output& output) {
  Runtime& rt = run.Rt;
  output.Open = false;
  if (!output.Replaces) {
    EndWrittenFile(rt, output.File);
    CheckResult(rt, CheckSite::OutputEnd);
    CloseFile(rt, output.File);
    CheckResult(rt, CheckSite::OutputClose);
    return;
  }
  // Whole, durable and closed before it takes the old file's place: a power cut then finds the
  // old file or the whole new one under the name.
  WriteOutFile(rt, output.File);
  CheckResult(rt, CheckSite::OutputEnd);
  RecordFailure(rt, rt.Platform->SyncFile(output.File.Handle));
  CheckResult(rt, CheckSite::OutputSync);
  CloseFile(rt, output.File);
  CheckResult(rt, CheckSite::OutputClose);
  NoticeBreak(rt);  // a break before the old file is replaced leaves it as it was
  ReplaceCheck check{&run, {}};
  bool refused = false;
  RecordFailure(rt, rt.Platform->PutReplacement(output.Replace, MayReplace, &check, refused));
  CheckResult(rt, CheckSite::OutputInPlace);
  if (refused) Refuse(run, output, check.Why);
  KeepAtStop(rt, output.Replace);
  output.Replaces = false;
}

void CloseUnfinished(RunState& run, Output& output) {
  if (output.File.Mode == FileMode::Closed) return;
  CloseFile(run.Rt, output.File);
  CheckResult(run.Rt, CheckSite::OutputClose);
}
