#include "scanner/source_feed.h"

#include <algorithm>
#include <new>

#include "scanner/decl_entries.h"
#include "scanner/run_state.h"
#include "scanner/tags_file.h"

namespace {

// The next of the run's names into Name, and what the step found; a list opened for it is one
// of the files the run read.
NameStep TakeName(RunState& run, NameText& name) {
  const NameStep step = NextSourceName(run.Names, run.Rt, name);
  FileIdentity list;
  if (step.OpenedList && run.Rt.Platform->IdentifyHandle(run.Names.ListFile.Handle, list))
    NoteListRead(run.Inputs, list);
  return step;
}

// Whether Name is plainly an ordinary disk file, told without opening it, or as it was taken;
// the standard input never is.
bool IsPlainFile(RunState& run, const NameText& name, const NameStep& step) {
  if (name.Empty()) return false;
  if (step.KindKnown) return step.Kind == EntryKind::File;
  return run.Rt.Platform->KindOfName(name) == EntryKind::File;
}

JobOrder FileJob(const NameText& name, bool regular) {
  JobOrder order;
  order.Name = name;
  order.Regular = regular;
  return order;
}

// Readers end before the run does, whichever way it ends; a run that drops them goes on
// without.
void EndReaders(void* context) {
  RunState& run = *static_cast<RunState*>(context);
  SourceFeed& feed = run.Feed;
  if (feed.Ahead == nullptr) return;
  StopReadAhead(*feed.Ahead);
  delete feed.Ahead;
  feed.Ahead = nullptr;
  run.Rt.BeforeStop = nullptr;
  run.Rt.BeforeStopContext = nullptr;
}

// Starts the readers: as many as TOLVARN_WORKERS leaves beside the run's own thread, or else one
// for each processor, up to DefaultThreads in all, within what the limit on open files leaves.
// False when there are none (the run then does everything on its own thread). The run's own
// thread hands the sources out and keeps what is found, and reads little itself: with a reader
// fewer than the processors, two processors would read one source at a time, slower than one
// thread alone. One processor reads alone.
bool StartReaders(RunState& run) {
  SourceFeed& feed = run.Feed;
  if (feed.Ahead != nullptr) return true;
  if (!feed.ThreadsMayRun) return false;
  Host& host = *run.Rt.Platform;
  unsigned threads = feed.Workers;
  if (threads == 0) {
    const unsigned processors = host.ProcessorCount();
    threads = processors <= 1 ? 1 : std::min(processors + 1, DefaultThreads);
  }
  if (threads <= 1) return false;
  // The run itself wants room for its source and for the report (or, while it reads, the
  // next list).
  constexpr uint32_t RunDescriptors = 2;
  const uint32_t room = host.DescriptorRoom();
  ReadAheadLimits limits;
  limits.Readers = threads - 1;
  limits.Descriptors = room > RunDescriptors ? std::min(room - RunDescriptors, threads - 1) : 0;
  limits.Chunks = feed.Chunks;
  limits.Tags = run.Outputs.TagRules;
  limits.Heads = run.Outputs.Heads;
  if (limits.Descriptors == 0) return false;
  auto* ahead = new (std::nothrow) ReadAhead;
  if (ahead == nullptr) return false;
  if (!StartReadAhead(*ahead, host, limits)) {
    StopReadAhead(*ahead);
    delete ahead;
    return false;
  }
  feed.Ahead = ahead;
  run.Rt.BeforeStop = EndReaders;
  run.Rt.BeforeStopContext = &run;
  return true;
}

// The window takes no further name until the run has passed the one named last.
void HoldAtLastNamed(SourceFeed& feed) {
  feed.Held = true;
  feed.HeldAt = NamedCount(*feed.Ahead) - 1;
}

// Whether the window is held by a source that may wait and that the run has not yet read to
// its end. Every source of a run with readers is named to them, in order, so the sources read
// count their places in the window.
bool HeldBySource(SourceFeed& feed) {
  if (feed.Held && feed.SourcesRead > feed.HeldAt) feed.Held = false;
  return feed.Held;
}

// Whether the run reads the source of Name at all: a tags file cannot name some.
bool Readable(RunState& run, const NameText& name) {
  return !run.Outputs.NamesSources || CanNameInTags(name);
}

// Names SourceName to the readers, taken in its turn.
void NameFirst(RunState& run) {
  const bool plain = IsPlainFile(run, run.SourceName, NameStep{});
  const JobOrder order = FileJob(run.SourceName, plain && Readable(run, run.SourceName));
  NameJobs(*run.Feed.Ahead, &order, 1);
  WakeReaders(*run.Feed.Ahead);
  if (!plain) HoldAtLastNamed(run.Feed);
}

// The readers' window kept full: the names that follow are read from the list or the search
// now, in order, up to the window's end or the names' end or failure, which is kept for when
// the run comes to it. A name that is no disk file goes in too: its reader leaves it to the
// run. The window is filled once half of it is free, and the idle readers are woken once at
// the end: each wake-up is a system call, and a reader that sleeps and wakes for every few
// names costs the run more than it reads for it. Room is the window's; returns how many were
// named; First is the first of them.
//
// A source that may wait (the standard input, a FIFO, a terminal, a device) is the last one
// named until the run has passed it: whoever is on its other side may change the files and
// the list that come after it before sending its data, and a run on one thread reads those
// only afterwards.
uint32_t FillWindow(RunState& run, uint32_t room, NameText& first) {
  SourceFeed& feed = run.Feed;
  ReadAhead& ahead = *feed.Ahead;
  constexpr uint32_t Batch = 16;  // names handed over in one turn of the lock
  if (feed.NamesEnded || HeldBySource(feed)) return 0;
  if (room < ReadAhead::Window / 2) return 0;
  JobOrder orders[Batch];
  uint32_t named = 0, held = 0;
  bool mayWait = false;
  while (room > 0 && !mayWait && MayTakeAhead(run.Names, *run.Rt.Platform)) {
    NameText& name = orders[held].Name;
    const NameStep step = TakeName(run, name);
    if (!step.Found) {
      feed.NamesEnded = true;
      feed.EndStep = step;
      if (step.Refused) feed.RefusedList = name;
      break;
    }
    if (named == 0 && held == 0) first = name;
    --room;
    const bool plain = IsPlainFile(run, name, step);
    orders[held].Regular = plain && Readable(run, name);
    mayWait = !plain;
    if (++held == Batch) {
      NameJobs(ahead, orders, held);
      named += held;
      held = 0;
    }
  }
  if (held > 0) NameJobs(ahead, orders, held);
  named += held;
  if (named > 0) WakeReaders(ahead);
  if (mayWait) HoldAtLastNamed(feed);
  return named;
}

// Moves the window on past the head job, and keeps it full; Next is then the name of the next
// source, when there is one.
void PassSource(RunState& run) {
  SourceFeed& feed = run.Feed;
  uint32_t room = 0;
  feed.HasNext = PassHead(*feed.Ahead, feed.Next, room);
  NameText first;
  if (FillWindow(run, room, first) > 0 && !feed.HasNext) {
    feed.Next = first;
    feed.HasNext = true;
  }
}

// Hands the run the declarations that a reader found in the head job, in order, with the
// counts as they stood when the run would have read each line: Base is the line count before
// the job's first line, TotalBefore the run's. Then the counts at the job's end, and how it
// ended.
JobEnd ReplayHead(RunState& run, uint64_t base, uint64_t totalBefore) {
  Runtime& rt = run.Rt;
  ReadAhead& ahead = *run.Feed.Ahead;
  HeadTake& take = run.Feed.Take;
  for (;;) {
    for (const DeclChunk* chunk = take.Chunks; chunk != nullptr;
         chunk = chunk->Next == NoChunk ? nullptr : &ahead.Chunks[chunk->Next]) {
      // The run makes no transfer of its own here: a break is looked for at every chunk.
      NoticeBreak(rt);
      KeepDeclarations(run, &RecordOf(*chunk, 0), chunk->Count, base, totalBefore);
    }
    if (take.Last) break;
    TakeMore(ahead, rt, take);
  }
  NoticeBreak(rt);
  run.FileLines = base + take.Ended.Lines;
  run.TotalLines = totalBefore + (run.FileLines - run.CountFrom);
  return take.Ended;
}

// Reads the open source to its end on the run's own thread: by its language's reader, or by the
// rules of a line.
ScanEnd ScanSource(RunState& run) {
  const Language language = ReaderOf(run.Outputs.TagRules, run.SourceName, *run.Rt.Platform);
  if (language != Language::Lines)
    return ScanWithReader(
        run.Rt, run.SourceFile, run.Reader, language, run.Outputs.Heads, run.TagChars,
        run.FileLines, run.TotalLines,
        [&run](const Declaration& decl) { KeepDeclaration(run, decl); }, [] { return true; });
  return ScanLines(
      run.Rt, run.SourceFile, RulesFor(run.Outputs.TagRules, run.Outputs.Heads, run.SourceName),
      run.Parsed, run.FileLines,
      run.TotalLines,
      [&run](const Declaration& decl) { KeepDeclaration(run, decl); }, [] { return true; });
}

// Names the next parts of the source to the readers, as many as the window has room for.
void NameNextParts(RunState& run, uint64_t partCount, uint64_t& named) {
  SourceFeed& feed = run.Feed;
  const uint64_t room = WindowRoom(*feed.Ahead);
  const uint32_t count =
      static_cast<uint32_t>(partCount - named < room ? partCount - named : room);
  if (count == 0) return;
  JobOrder whole = FileJob(run.SourceName, true);
  whole.Identity = run.SourceIdentity;
  NameParts(*feed.Ahead, whole, feed.PartBytes, partCount, named, count);
  named += count;
}

// Reads the open source through the readers, which read its parts side by side; the run takes
// each part in its turn, its line numbers counted on from the parts before it. A part that no
// reader could take is read here, with the rest of the source, from its first line.
ScanEnd ReadInParts(RunState& run, uint64_t partCount) {
  Runtime& rt = run.Rt;
  uint64_t named = 0;
  NameNextParts(run, partCount, named);
  const uint64_t totalBefore = run.TotalLines - (run.FileLines - run.CountFrom);
  uint64_t resume = 0;  // where the next part's first line starts
  for (uint64_t part = 0; part < partCount; ++part) {
    if (!TakeHead(*run.Feed.Ahead, rt, run.Feed.Take)) {
      EndReaders(&run);
      ResumeReadingAt(rt, run.SourceFile, resume);
      return ScanSource(run);
    }
    const JobEnd ended = ReplayHead(run, run.FileLines, totalBefore);
    if (ended.End.Failure != 0) return ended.End;
    if (ended.Lines > 0) resume = ended.PartEnd;  // a part that no line starts in moves nothing
    NameText unused;
    uint32_t room = 0;
    PassHead(*run.Feed.Ahead, unused, room);
    if (!ended.End.AtStop) {
      // The data end in this part. Parts after it are dropped with the readers that read
      // them; after the last, the readers are idle and stay for the sort.
      if (part + 1 < partCount) EndReaders(&run);
      return ScanEnd{};
    }
    NameNextParts(run, partCount, named);
  }
  return ScanEnd{};
}

// The number of parts the source named by itself is read in, or 0 when the run reads it
// alone: it must be a disk file larger than one part, and threads must be had.
uint64_t PartsOfOnlySource(RunState& run) {
  SourceFeed& feed = run.Feed;
  Host& host = *run.Rt.Platform;
  uint64_t size = 0;
  // A tag that carries its line's head tells whether every byte before it is ASCII, and a
  // language's reader follows the text across lines: only a reading from the file's start can
  // tell either.
  if (!feed.OnlySource || feed.Ahead != nullptr || !feed.ThreadsMayRun || run.Outputs.Heads ||
      ReaderOf(run.Outputs.TagRules, run.SourceName, host) != Language::Lines ||
      run.SourceFile.Standard || !run.SourceIdentified ||
      !host.IsRegularFile(run.SourceFile.Handle) || !host.FileSize(run.SourceFile.Handle, size) ||
      size <= feed.PartBytes || !StartReaders(run))
    return 0;
  return (size + feed.PartBytes - 1) / feed.PartBytes;
}

}  // namespace

NameStep TakeFirstName(RunState& run) {
  const NameStep step = TakeName(run, run.SourceName);
  run.Feed.OnlySource = step.Found && !step.OpenedList && run.Names.Arguments.size() == 1 &&
                        NoFurtherNames(run.Names);
  return step;
}

void SetReadersAside(RunState& run) {
  // The threads' memory is set aside whether they start or not, so that a run stops out of
  // memory at the same declaration with any number of threads.
  run.Feed.ThreadsMayRun = run.Heap.Budget >= ReadAheadBudget;
  if (run.Feed.ThreadsMayRun) run.Heap.Budget -= ReadAheadReserve;
}

void StartFeed(RunState& run) {
  run.SourceFile.WatchAscii = run.Outputs.Heads;
  // The sources may be read ahead when further names follow the first and come from where
  // they may be taken ahead (not from a list read in turn: one from a terminal or a pipe is
  // read only as the run needs it, and a list on the standard input shares it with a source
  // of the empty name). A source named by itself is read by the run, or, when it is large,
  // in parts by readers started for it.
  if (NoFurtherNames(run.Names) || !MayTakeAhead(run.Names, *run.Rt.Platform) ||
      !StartReaders(run))
    return;
  NameFirst(run);
  NameText unused;
  FillWindow(run, WindowRoom(*run.Feed.Ahead), unused);
}

FailureNumber OpenSource(RunState& run) {
  SourceFeed& feed = run.Feed;
  Runtime& rt = run.Rt;
  feed.ReadByReader = false;
  if (feed.Ahead != nullptr) {
    if (TakeHead(*feed.Ahead, rt, feed.Take)) {
      feed.ReadByReader = true;
      feed.SourceOpen = true;
      run.SourceIdentified = feed.Take.Opened.Identified;
      run.SourceIdentity = feed.Take.Opened.Identity;
      return 0;
    }
    PassSource(run);  // declined: the run reads it itself
  }
  if (!Readable(run, run.SourceName)) return Failure::PathNotFound;
  OpenForReading(rt, run.SourceFile, run.SourceName);
  FailureNumber failure = TakeResult(rt);
  // No descriptor left while readers hold some: the run's open is tried again once they have
  // given theirs back.
  if (failure == Failure::TooManyOpenFiles && feed.Ahead != nullptr) {
    if (ReclaimDescriptors(*feed.Ahead, rt)) {
      OpenForReading(rt, run.SourceFile, run.SourceName);
      failure = TakeResult(rt);
    }
    AllowDescriptors(*feed.Ahead);
  }
  if (failure != 0) return failure;
  feed.SourceOpen = true;
  run.SourceIdentified = rt.Platform->IdentifyHandle(run.SourceFile.Handle, run.SourceIdentity);
  return 0;
}

ScanEnd ReadSource(RunState& run) {
  SourceFeed& feed = run.Feed;
  if (feed.ReadByReader) {
    const JobEnd ended = ReplayHead(run, run.CountFrom, run.TotalLines);
    feed.ReaderCloseFailure = ended.CloseFailure;
    if (ended.End.Failure == 0) PassSource(run);
    return ended.End;
  }
  if (const uint64_t parts = PartsOfOnlySource(run); parts > 0) return ReadInParts(run, parts);
  return ScanSource(run);
}

NameStep NextSource(RunState& run) {
  SourceFeed& feed = run.Feed;
  ++feed.SourcesRead;  // the run has read the current source to its end
  if (feed.Ahead == nullptr) return TakeName(run, run.SourceName);
  if (feed.HasNext) {
    run.SourceName.CutFrom(feed.Next.View());
    NameStep found;
    found.Found = true;
    return found;
  }
  if (feed.NamesEnded) {
    if (feed.EndStep.Refused) run.SourceName = feed.RefusedList;
    return feed.EndStep;
  }
  // Nothing is named ahead (the names come from a list read in turn, or the source before
  // this one could wait): the next is taken now, and named to the readers in its place, with
  // those that may follow it ahead.
  const NameStep step = TakeName(run, run.SourceName);
  if (!step.Found) return step;
  NameFirst(run);
  NameText unused;
  FillWindow(run, WindowRoom(*feed.Ahead), unused);
  return step;
}

void CloseSource(RunState& run) {
  SourceFeed& feed = run.Feed;
  if (!feed.SourceOpen) return;
  feed.SourceOpen = false;
  if (feed.ReadByReader) {
    RecordFailure(run.Rt, feed.ReaderCloseFailure);
    feed.ReadByReader = false;
  } else {
    CloseFile(run.Rt, run.SourceFile);
  }
}

WorkShare ShareForReport(RunState& run) {
  // Many declarations are sorted and written by all threads, also after a run that had no
  // sources to read ahead.
  if (run.Feed.Ahead == nullptr && run.List.EntryCount >= ShareSortFrom) StartReaders(run);
  return run.Feed.Ahead != nullptr ? ShareOfReaders(*run.Feed.Ahead) : WorkShare{};
}
