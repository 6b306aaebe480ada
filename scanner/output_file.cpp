#include "scanner/output_file.h"

#include "scanner/console.h"

namespace {

// The output opened already is closed and, when it was a replacement, removed: nothing has been
// written into it, and a failure of the close could only have lost what it never held.
void CloseUnwritten(RunState& run) {
  if (run.ReportFile.Mode != FileMode::Closed) {
    CloseFile(run.Rt, run.ReportFile);
    TakeResult(run.Rt);
  }
  if (run.OutputReplaces) {
    run.Rt.DiscardAtStop = nullptr;
    run.OutputReplaces = false;
    run.Rt.Platform->DiscardReplacement(run.Output);
  }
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

void RefuseIfRead(RunState& run, std::string_view name, const OutputKind& kind,
                  const FileIdentity& file) {
  const std::string_view why = RefusalOf(run, file);
  if (!why.empty()) Refuse(run, name, kind, why);
}

// Whether the file of Name, which is File, is one of the output's kind, told from its start. One
// that cannot be read, or that is another file by now, is none the run may replace.
bool IsOfKind(RunState& run, std::string_view name, const FileIdentity& file,
              const OutputKind& kind) {
  Host& host = *run.Rt.Platform;
  int handle = -1;
  if (host.OpenRead(name, handle) != 0) return false;
  FileIdentity opened;
  // The output's own buffer holds the start: nothing has been written into it yet.
  static_assert(sizeof run.ReportFile.Buffer >= OutputKind::LookedAt);
  char* start = reinterpret_cast<char*>(run.ReportFile.Buffer);
  size_t got = 0;
  const bool same = host.IdentifyHandle(handle, opened) && SameFile(opened, file);
  const bool read = same && host.ReadAt(handle, 0, start, OutputKind::LookedAt, got) == 0;
  host.Close(handle);
  NoticeBreak(run.Rt);
  return read && kind.IsOfKind(std::string_view(start, got), got < OutputKind::LookedAt);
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
void OpenDirect(RunState& run, std::string_view name, const OutputKind& kind) {
  Runtime& rt = run.Rt;
  Host& host = *rt.Platform;
  // The open of a FIFO waits for its reader, once the console shows all that comes before.
  OpenForWriting(rt, run.ReportFile, name);
  if (TakeResult(rt) != 0) CouldNotCreate(run, name);
  const int handle = run.ReportFile.Handle;
  FileIdentity file;
  if (host.IdentifyHandle(handle, file)) RefuseIfRead(run, name, kind, file);
  // A pipe that this process reads as well: the output would come back to it alone, which
  // never reads it, and would wait there for ever once it filled the pipe.
  if (host.ReadInThisProcess(handle)) CouldNotCreate(run, name);
}

}  // namespace

void OpenOutput(RunState& run, std::string_view name, const OutputKind& kind) {
  Runtime& rt = run.Rt;
  Host& host = *rt.Platform;
  run.OutputName = name;
  run.OutputKindOf = &kind;
  // Decided now, against every file the run read: a source may have come to bear the output's
  // name only while the run went on. First by the name, before anything is opened, so that a
  // FIFO the run read is never opened for writing and waited on.
  FileIdentity named;
  const bool known = host.IdentifyName(name, named);
  if (known) RefuseIfRead(run, name, kind, named);
  // A file of another kind is never replaced: told before anything is made beside it.
  const bool ofKind = kind.IsOfKind == nullptr || !known || !host.IsRegularName(name) ||
                      IsOfKind(run, name, named, kind);
  if (!ofKind) Refuse(run, name, kind, kind.NotOfKind);
  WriteOutConsole(rt);
  CheckResult(rt, CheckSite::ConsoleBeforeOutput);
  NoticeBreak(rt);  // nothing is made after a break
  const FailureNumber failure = host.CreateReplacement(name, run.Output);
  if (failure == 0 && !run.Output.Direct) {
    run.OutputReplaces = true;
    rt.DiscardAtStop = &run.Output;
  }
  NoticeBreak(rt);
  if (failure != 0) CouldNotCreate(run, name);
  if (run.Output.Direct) {
    OpenDirect(run, name, kind);
  } else {
    // Then on the file there now, which the name may have come to mean only since.
    if (run.Output.Existed) {
      RefuseIfRead(run, name, kind, run.Output.Current);
      if (kind.IsOfKind != nullptr && !(known && SameFile(run.Output.Current, named)) &&
          !IsOfKind(run, name, run.Output.Current, kind))
        Refuse(run, name, kind, kind.NotOfKind);
    }
    BindForWriting(rt, run.ReportFile, run.Output.Handle);
  }
  run.ReportCreated = true;
}

void FinishOutput(RunState& run) {
  Runtime& rt = run.Rt;
  if (!run.OutputReplaces) {
    EndWrittenFile(rt, run.ReportFile);
    CheckResult(rt, CheckSite::OutputEnd);
    CloseFile(rt, run.ReportFile);
    CheckResult(rt, CheckSite::OutputClose);
    run.ReportCreated = false;
    return;
  }
  // Whole, durable and closed before it takes the old file's place: a power cut then finds the
  // old file or the whole new one under the name.
  WriteOutFile(rt, run.ReportFile);
  CheckResult(rt, CheckSite::OutputEnd);
  RecordFailure(rt, rt.Platform->SyncFile(run.ReportFile.Handle));
  CheckResult(rt, CheckSite::OutputSync);
  CloseFile(rt, run.ReportFile);
  CheckResult(rt, CheckSite::OutputClose);
  run.ReportCreated = false;
  NoticeBreak(rt);  // a break before the old file is replaced leaves it as it was
  ReplaceCheck check{&run, {}};
  bool refused = false;
  RecordFailure(rt, rt.Platform->PutReplacement(run.Output, MayReplace, &check, refused));
  CheckResult(rt, CheckSite::OutputInPlace);
  if (refused) Refuse(run, run.OutputName, *run.OutputKindOf, check.Why);
  rt.DiscardAtStop = nullptr;
  run.OutputReplaces = false;
}
