#include "scanner/run_driver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "scanner/console_lines.h"
#include "scanner/decl_entries.h"
#include "scanner/report.h"
#include "scanner/source_scan.h"
#include "textutil/case_fold.h"

namespace {

constexpr std::string_view Banner =
    " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder ";

[[noreturn]] void Abort(RunState& run, std::string_view name) {
  char shown[ReportNameText::Capacity];
  PrintLine(run, "Could not open ", run.Rt.Platform->ShownName(name, shown));
  PrintLine(run, "Program Aborted");
  StopProgram(run.Rt, StatusRefused);
}

// A failure of the list or the search, at the place where it was checked, or a list that
// could not be opened; nothing when the step found a name or the end.
void StopOnNameStep(RunState& run, const NameStep& step, std::string_view refused) {
  if (step.Refused) Abort(run, refused);
  if (step.Failure != 0) StopOnFailure(run.Rt, step.Failure, LocationOf(step.Place));
}

// The next of the run's names into Name, and what the step found; a list opened for it is one
// of the files the run read.
NameStep TakeName(RunState& run, NameText& name) {
  const NameStep step = NextSourceName(run.Names, run.Rt, name);
  FileIdentity list;
  if (step.OpenedList && run.Rt.Platform->IdentifyHandle(run.Names.ListFile.Handle, list))
    LogList(run.Inputs, list);
  return step;
}

// What opening a source shows: its display name, the counts started, the progress prefix.
void BeginSource(RunState& run) {
  NameText& display = run.DisplayName;  // LowerCaseText of the shown name, of any length
  const std::string_view shown = run.Rt.Platform->ShownName(run.SourceName, display.Chars);
  display.Length = static_cast<NameText::LengthType>(shown.size());
  LowerCaseInto(shown.data(), shown.size(), display.Chars);
  if (!display.Empty() && display.Chars[0] >= 'a' && display.Chars[0] <= 'z')
    display.Chars[0] = static_cast<char>(display.Chars[0] - 32);
  run.FileLines = run.CountFrom;
  run.SourceSlot = NoSourceSlot;
  TextFile& out = run.Rt.StandardOutput;
  WriteText(run.Rt, out, "* * * Processing file -> ");
  WriteText(run.Rt, out, run.DisplayName);
  EndWrite(run.Rt, out);  // on a console the line shows now and stays open for the count
  CheckResult(run.Rt);
  KeepSourceIdentity(run);
}

void OpenSource(RunState& run) {
  OpenForReading(run.Rt, run.SourceFile, run.SourceName);
  FailureNumber failure = TakeResult(run.Rt);
  // No descriptor left while readers hold some: the run's open is tried again once they have
  // given theirs back.
  if (failure == TooManyOpenFiles && run.Ahead != nullptr) {
    if (ReclaimDescriptors(*run.Ahead, run.Rt)) {
      OpenForReading(run.Rt, run.SourceFile, run.SourceName);
      failure = TakeResult(run.Rt);
    }
    AllowDescriptors(*run.Ahead);
  }
  if (failure != 0) Abort(run, run.SourceName);
  run.SourceReadAhead = false;
  run.SourceIdentified =
      run.Rt.Platform->IdentifyHandle(run.SourceFile.Handle, run.SourceIdentity);
  BeginSource(run);
}

void Declared(RunState& run, const BoundedString<20>& name, char kind, uint64_t line) {
  InsertEntry(run.List, MakeEntry(run, name, kind, line));
}

// Reads the open source to its end, as the one thread of the run.
void ReadSource(RunState& run) {
  ScanEnd end = ScanLines(
      run.Rt, run.SourceFile, run.Parsed, run.FileLines, run.TotalLines,
      [&run](const ParsedLine& parsed, uint64_t line) {
        Declared(run, parsed.DeclName, KindLetter(parsed), line);
      },
      [] { return true; });
  if (end.Failure != 0) StopOnFailure(run.Rt, end.Failure, LocationOf(end.Place));
}

// Closes the current source, or takes up what its reader recorded when closing it.
void CloseSource(RunState& run) {
  if (run.SourceReadAhead) {
    RecordFailure(run.Rt, run.SourceCloseFailure);
    run.SourceReadAhead = false;
  } else {
    CloseFile(run.Rt, run.SourceFile);
  }
}

// Whether Name is plainly an ordinary disk file, told without opening it; the standard input
// never is.
bool IsPlainFile(RunState& run, const NameText& name) {
  return !name.Empty() && run.Rt.Platform->IsRegularName(name);
}

// The window takes no further name until the run has passed the one named last.
void HoldAtLastNamed(RunState& run) {
  run.WindowHeld = true;
  run.WindowHeldAt = NamedCount(*run.Ahead) - 1;
}

// Whether the window is held by a source that may wait and that the run has not yet read to
// its end. Every source of a run with readers is named to them, in order, so the sources read
// count their places in the window.
bool HeldBySource(RunState& run) {
  if (run.WindowHeld && run.SourcesRead > run.WindowHeldAt) run.WindowHeld = false;
  return run.WindowHeld;
}

// Names SourceName to the readers, taken in its turn.
void NameFirst(RunState& run) {
  const bool regular = IsPlainFile(run, run.SourceName);
  NameFiles(*run.Ahead, &run.SourceName, &regular, 1);
  if (!regular) HoldAtLastNamed(run);
}

// The readers' window kept full: the names that follow are read from the list or the search
// now, in order, up to the window's end or the names' end or failure, which is kept for when
// the driver comes to it. A name that is no disk file goes in too: its reader leaves it to the
// driver. Names go to the readers some at a time, and only once there is room for a batch:
// each handing over wakes a reader. Returns how many were named; First is the first of them.
//
// A source that may wait (the standard input, a FIFO, a terminal, a device) is the last one
// named until the run has passed it: whoever is on its other side may change the files and
// the list that come after it before sending its data, and a run on one thread reads those
// only afterwards.
uint32_t FillWindow(RunState& run, NameText& first) {
  ReadAhead& ahead = *run.Ahead;
  constexpr uint32_t Batch = 16;
  if (run.NamesEnded || HeldBySource(run)) return 0;
  uint32_t room = WindowRoom(ahead);
  if (room < Batch && room < ReadAhead::Window) return 0;
  NameText names[Batch];
  bool regular[Batch];
  uint32_t named = 0, held = 0;
  bool mayWait = false;
  while (room > 0 && !mayWait && MayTakeAhead(run.Names, *run.Rt.Platform)) {
    const NameStep step = TakeName(run, names[held]);
    if (!step.Found) {
      run.NamesEnded = true;
      run.NamesStep = step;
      if (step.Refused) run.RefusedList = names[held];
      break;
    }
    if (named == 0 && held == 0) first = names[0];
    --room;
    regular[held] = IsPlainFile(run, names[held]);
    mayWait = !regular[held];
    if (++held == Batch) {
      NameFiles(ahead, names, regular, held);
      named += held;
      held = 0;
    }
  }
  if (held > 0) NameFiles(ahead, names, regular, held);
  if (mayWait) HoldAtLastNamed(run);
  return named + held;
}

// Moves the window on past the head source, and keeps it full; AheadNext is then the name of
// the next source, when there is one.
void PassSource(RunState& run) {
  run.AheadHasNext = PassHead(*run.Ahead, run.AheadNext);
  NameText first;
  if (FillWindow(run, first) > 0 && !run.AheadHasNext) {
    run.AheadNext = first;
    run.AheadHasNext = true;
  }
}

// The next source's name into SourceName, in its turn; false at the end of the names, after
// which the run goes on to its report. A failure of the names, or a list that cannot be
// opened, stops the run here, where a run on one thread would meet it.
bool NextSource(RunState& run) {
  if (run.Ahead == nullptr) {
    const NameStep step = TakeName(run, run.SourceName);
    StopOnNameStep(run, step, run.SourceName);
    return step.Found;
  }
  if (run.AheadHasNext) {
    run.SourceName = run.AheadNext;
    return true;
  }
  if (run.NamesEnded) {
    StopOnNameStep(run, run.NamesStep, run.RefusedList);
    return false;
  }
  // Nothing is named ahead (the names come from a list read in turn, or the source before
  // this one could wait): the next is taken now, and named to the readers in its place, with
  // those that may follow it ahead.
  const NameStep step = TakeName(run, run.SourceName);
  StopOnNameStep(run, step, run.SourceName);
  if (!step.Found) return false;
  NameFirst(run);
  NameText unused;
  FillWindow(run, unused);
  return true;
}

// Opens the next source: the one at the head of the readers' window, which its reader has
// opened already (true), or, when the reader left it, here (false).
bool OpenNextSource(RunState& run) {
  if (run.Ahead == nullptr) {
    OpenSource(run);
    return false;
  }
  ReadAheadJob* job = nullptr;
  if (!TakeHead(*run.Ahead, run.Rt, job)) {
    PassSource(run);
    OpenSource(run);
    return false;
  }
  run.SourceReadAhead = true;
  run.SourceIdentified = job->Identified;
  run.SourceIdentity = job->Identity;
  BeginSource(run);
  return true;
}

// Takes what the reader of the head source found, in its turn: the counts and declarations
// as the driver would have had them line by line, and the failure where it would have met it.
void TakeReadSource(RunState& run) {
  ReadAhead& ahead = *run.Ahead;
  const ReadAheadJob& job = HeadJob(ahead);
  const uint64_t totalBefore = run.TotalLines;
  for (RecordChunk* chunk; TakeChunk(ahead, run.Rt, chunk);) {
    for (uint32_t i = 0; i < chunk->Count; ++i) {
      const DeclRecord& record = chunk->Records[i];
      // The counts as they stood when the driver would have read this line.
      run.FileLines = record.Line;
      run.TotalLines = totalBefore + (record.Line - run.CountFrom);
      Declared(run, record.Name, record.Kind, record.Line);
    }
  }
  run.FileLines = job.Lines;
  run.TotalLines = totalBefore + (job.Lines - run.CountFrom);
  run.SourceCloseFailure = job.CloseFailure;
  const ScanEnd end = job.End;
  if (end.Failure != 0) StopOnFailure(run.Rt, end.Failure, LocationOf(end.Place));
  PassSource(run);
}

// Readers end before the run does, whichever way it ends.
void EndReadAhead(void* context) {
  RunState& run = *static_cast<RunState*>(context);
  StopReadAhead(*run.Ahead);
  delete run.Ahead;
  run.Ahead = nullptr;
  run.Rt.BeforeStop = nullptr;
  run.Rt.BeforeStopContext = nullptr;
}

// Names the next parts of the source to the readers, as many as the window has room for.
void NameNextParts(RunState& run, uint64_t partCount, uint64_t& named) {
  const uint64_t room = WindowRoom(*run.Ahead);
  const uint32_t count =
      static_cast<uint32_t>(partCount - named < room ? partCount - named : room);
  if (count == 0) return;
  NameParts(*run.Ahead, run.SourceName, run.SourceIdentity, run.PartBytes, partCount, named,
            count);
  named += count;
}

// Reads the open source through the readers, which read its parts side by side; the driver
// takes each part in its turn, its line numbers counted on from the parts before it. A part
// that no reader could take is read here, with the rest of the source, from its first line.
void ReadSourceInParts(RunState& run, uint64_t partCount) {
  Runtime& rt = run.Rt;
  uint64_t named = 0;
  NameNextParts(run, partCount, named);
  const uint64_t totalBefore = run.TotalLines - (run.FileLines - run.CountFrom);
  uint64_t resume = 0;  // where the next part's first line starts
  for (uint64_t part = 0; part < partCount; ++part) {
    ReadAheadJob* job = nullptr;
    if (!TakeHead(*run.Ahead, rt, job)) {
      EndReadAhead(&run);
      ResumeReadingAt(rt, run.SourceFile, resume);
      ReadSource(run);
      return;
    }
    const uint64_t base = run.FileLines;
    for (RecordChunk* chunk; TakeChunk(*run.Ahead, rt, chunk);) {
      // The driver makes no transfer of its own here: a break is looked for at every chunk.
      NoticeBreak(rt);
      for (uint32_t i = 0; i < chunk->Count; ++i) {
        const DeclRecord& record = chunk->Records[i];
        // The counts as they stood when the driver would have read this line.
        run.FileLines = base + record.Line;
        run.TotalLines = totalBefore + (run.FileLines - run.CountFrom);
        Declared(run, record.Name, record.Kind, run.FileLines);
      }
    }
    NoticeBreak(rt);
    const ReadAheadJob& read = HeadJob(*run.Ahead);
    run.FileLines = base + read.Lines;
    run.TotalLines = totalBefore + (run.FileLines - run.CountFrom);
    const ScanEnd end = read.End;
    if (end.Failure != 0) StopOnFailure(rt, end.Failure, LocationOf(end.Place));
    if (read.Lines > 0) resume = read.PartEnd;  // a part that no line starts in moves nothing
    NameText unused;
    PassHead(*run.Ahead, unused);
    if (!end.AtStop) {
      // The data end in this part. Parts after it are dropped with the readers that read
      // them; after the last, the readers are idle and stay for the sort.
      if (part + 1 < partCount) EndReadAhead(&run);
      return;
    }
    NameNextParts(run, partCount, named);
  }
}

// Whether the sources may be read ahead: further names must follow the first, and come from
// where they may be taken ahead (not from a list read in turn: one from a terminal or a pipe
// is read only as the run needs it, and a list on the standard input shares it with a source
// of the empty name). A source named by itself is read by the driver, or, when it is large,
// in parts by readers started for it.
bool MayReadAhead(RunState& run) {
  return !NoFurtherNames(run.Names) && MayTakeAhead(run.Names, *run.Rt.Platform);
}

// Starts the threads beside the driver: readers of sources, and sharers of the work at the
// end.
void StartThreads(RunState& run, Host& host) {
  // The run's own thread is one of the threads wanted; the others read. Unset, the processors
  // decide, up to eight threads in all.
  unsigned threads = run.Readers;
  if (threads == 0) threads = std::min(host.ProcessorCount(), DefaultThreads);
  if (threads <= 1) return;
  // The readers keep within what the limit on open files leaves: the run itself wants room
  // for its source and for the report (or, while it reads, the next list).
  constexpr uint32_t RunDescriptors = 2;
  const uint32_t room = host.DescriptorRoom();
  const uint32_t descriptors =
      room > RunDescriptors ? std::min(room - RunDescriptors, threads - 1) : 0;
  if (descriptors == 0) return;
  auto* ahead = new (std::nothrow) ReadAhead;
  if (ahead == nullptr) return;
  if (!StartReadAhead(*ahead, host, threads - 1, descriptors, run.CountFrom)) {
    StopReadAhead(*ahead);
    delete ahead;
    return;
  }
  run.Ahead = ahead;
  run.Rt.BeforeStop = EndReadAhead;
  run.Rt.BeforeStopContext = &run;
}

// Reads the source named by itself in parts on readers started for it, when it is a disk file
// larger than one part and threads can be had; false when the driver must read it alone.
bool ReadInParts(RunState& run, Host& host) {
  uint64_t size = 0;
  if (!run.OnlySource || run.Ahead != nullptr || run.SourceFile.Standard ||
      !run.SourceIdentified || !host.IsRegularFile(run.SourceFile.Handle) ||
      !host.FileSize(run.SourceFile.Handle, size) || size <= run.PartBytes)
    return false;
  StartThreads(run, host);
  if (run.Ahead == nullptr) return false;
  ReadSourceInParts(run, (size + run.PartBytes - 1) / run.PartBytes);
  return true;
}

}  // namespace

void FinishRun(RunState& run) {
  Runtime& rt = run.Rt;
  CloseSource(run);
  CheckResult(rt);
  if (run.ReportCreated) {
    CloseFile(rt, run.ReportFile);
    CheckResult(rt);
  }
  if (run.Names.ListOpen) {
    CloseNames(run.Names, rt);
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

void RunDriver(RunState& run, Host& host, std::span<const char* const> arguments) {
  Runtime& rt = run.Rt;
  StartRuntime(rt, host);
  InstallHeapHook(run.Heap, OnHeapExhausted, &run);
  run.TotalLines = run.CountFrom;
  run.FoundCount = 0;

  // The first name before anything is printed: a first list that cannot be opened, and a
  // search without arguments that finds nothing, stop the run before the banner.
  StartNames(run.Names, arguments, host.ExpandsWildcards());
  size_t lists = 0;
  for (const char* argument : arguments) lists += argument[0] == '@';
  if (!StartInputLog(run.Inputs, host, lists)) {
    PrintLine(run, "Out of memory, Unable to continue process (Too many functions)");
    StopProgram(rt, StatusRefused);
  }
  const NameStep firstName = TakeName(run, run.SourceName);
  StopOnNameStep(run, firstName, run.SourceName);
  if (!firstName.Found) {
    PrintLine(run, "No PRG files found to process, Program aborted");
    StopProgram(rt, StatusRefused);
  }
  // One source named by itself, which alone may be read in parts.
  run.OnlySource = arguments.size() == 1 && NoFurtherNames(run.Names) && !firstName.OpenedList;

  PrintLine(run, Banner);
  // The capacity line counts the memory left once the readers' share is set aside.
  ReportCapacity(run);
  const bool threads = run.ThreadsMayRun;
  if (threads && MayReadAhead(run)) StartThreads(run, host);
  if (run.Ahead != nullptr) {
    NameFirst(run);
    NameText unused;
    FillWindow(run, unused);
  }

  bool first = true;
  for (;;) {
    const bool readAhead = OpenNextSource(run);
    if (first) {
      // The report is named after the first source, once it is open.
      FixReportName(run);
      first = false;
    }
    if (readAhead)
      TakeReadSource(run);
    else if (!threads || !ReadInParts(run, host))
      ReadSource(run);
    TextFile& out = rt.StandardOutput;
    WriteText(rt, out, "   Lines Parsed = ");
    WriteNumber(rt, out, run.FileLines);
    EndLine(rt, out);
    CheckResult(rt);
    ++run.SourcesRead;
    // The next name first, then the current source is closed, then the next is opened.
    if (!NextSource(run)) break;
    CloseSource(run);
    CheckResult(rt);
  }
  // Many declarations are sorted and written by all threads, also after a run that had no
  // sources to read ahead.
  if (threads && run.Ahead == nullptr && run.List.EntryCount >= ShareSortFrom)
    StartThreads(run, host);
  WriteReport(run);
  FinishRun(run);
  StopProgram(rt, StatusDone);
}
