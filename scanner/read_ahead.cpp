#include "scanner/read_ahead.h"

#include <new>

namespace {

ReadAheadJob& JobOf(ReadAhead& ahead, uint64_t sequence) REQUIRES(ahead.Lock) {
  return ahead.Jobs[sequence % ReadAhead::Window];
}

// A free chunk for the reader of job Sequence, or nullptr when the run is ending. Only the
// head job may take the last few.
DeclChunk* AcquireChunk(ReadAhead& ahead, uint64_t sequence) REQUIRES(ahead.Lock) {
  ++ahead.ReadersWaitingForChunks;
  while (!ahead.Quit && ahead.FreeCount <= ReadAhead::HeadReserve &&
         !(ahead.FreeCount > 0 && sequence == ahead.Head))
    Wait(ahead.ChunkFreed, ahead.Lock);
  --ahead.ReadersWaitingForChunks;
  if (ahead.Quit) return nullptr;
  DeclChunk* chunk;
  if (ahead.FreeChunk != NoChunk) {  // the one given back last, in the cache still
    chunk = &ahead.Chunks[ahead.FreeChunk];
    ahead.FreeChunk = chunk->Next;
  } else {
    chunk = &ahead.Chunks[ahead.FirstUntaken++];
  }
  --ahead.FreeCount;
  chunk->Count = 0;
  chunk->Next = NoChunk;
  chunk->TextAt = DeclChunk::Room;
  return chunk;
}

void GiveBack(ReadAhead& ahead, DeclChunk* chunk) REQUIRES(ahead.Lock) {
  chunk->Next = ahead.FreeChunk;
  ahead.FreeChunk = static_cast<uint32_t>(chunk - ahead.Chunks);
  ++ahead.FreeCount;
  if (ahead.ReadersWaitingForChunks > 0) WakeAll(ahead.ChunkFreed);
}

// Tells the run, if it waits, that its job has moved on.
void TellRun(ReadAhead& ahead) REQUIRES(ahead.Lock) {
  if (ahead.RunWaiting) Wake(ahead.Progress);
}

void Publish(ReadAhead& ahead, ReadAheadJob& job, DeclChunk* chunk) REQUIRES(ahead.Lock) {
  const uint32_t index = static_cast<uint32_t>(chunk - ahead.Chunks);
  if (job.LastChunk == NoChunk)
    job.FirstChunk = index;
  else
    ahead.Chunks[job.LastChunk].Next = index;
  job.LastChunk = index;
}

// One of the descriptors the readers may hold, once one is free and the run wants none; false
// when the run is ending.
bool TakeDescriptor(ReadAhead& ahead) REQUIRES(ahead.Lock) {
  while (!ahead.Quit &&
         (ahead.DescriptorWanted || ahead.DescriptorsInUse >= ahead.Descriptors))
    Wait(ahead.DescriptorFreed, ahead.Lock);
  if (ahead.Quit) return false;
  ++ahead.DescriptorsInUse;
  return true;
}

void GiveDescriptorBack(ReadAhead& ahead) REQUIRES(ahead.Lock) {
  --ahead.DescriptorsInUse;
  WakeAll(ahead.DescriptorFreed);
}

// Opens the reader's job, with the descriptor it holds for it: only a file that is plainly an
// ordinary disk file, and for a part only the very file that the run has open. False when the
// job is left to the run.
bool OpenJob(Reader& reader, HeadFile& opened) EXCLUDES(reader.Pool->Lock) {
  ReadAhead& ahead = *reader.Pool;
  Runtime& rt = reader.Rt;
  const JobOrder& order = reader.Order;
  OpenForReading(rt, reader.File, order.Name);
  if (TakeResult(rt) != 0) return false;
  opened.Identified = ahead.Platform->IdentifyHandle(reader.File.Handle, opened.Identity);
  const bool otherFile = order.Part && !(opened.Identified && SameFile(opened.Identity, order.Identity));
  if (otherFile || !ahead.Platform->IsRegularFile(reader.File.Handle)) {
    CloseFile(rt, reader.File);
    TakeResult(rt);
    return false;
  }
  return true;
}

// Reads job Sequence as the run would and hands its declarations over: at its end, in one go,
// or chunk by chunk for a job that declares more than a chunk holds. Each step with the run
// is one turn of the lock, few as they are, since every wait may be a system call. A reader
// that holds a descriptor for the job gives it back in the job's last turn.
void ReadJob(Reader& reader, uint64_t sequence, DeclChunk* chunk, bool descriptor)
    EXCLUDES(reader.Pool->Lock) {
  ReadAhead& ahead = *reader.Pool;
  Runtime& rt = reader.Rt;
  TextFile& file = reader.File;
  const JobOrder& order = reader.Order;
  HeadFile opened;
  if (!descriptor || !OpenJob(reader, opened)) {
    Hold hold(ahead.Lock);
    if (descriptor) GiveDescriptorBack(ahead);
    if (chunk != nullptr) GiveBack(ahead, chunk);
    JobOf(ahead, sequence).State = JobState::Declined;
    TellRun(ahead);
    return;
  }
  if (order.Part) StartReadingPart(rt, file, order.Start, order.Stop);

  uint64_t lines = 0;  // the run counts them on from where the job starts
  uint64_t unused = 0;
  bool quit = false;
  bool streaming = false;
  auto keep = [&](const Declaration& decl) {
        if (chunk == nullptr) {
          Hold hold(ahead.Lock);
          chunk = AcquireChunk(ahead, sequence);
          quit = chunk == nullptr;
          if (quit) return;
        }
        if (AddRecord(*chunk, decl)) return;
        // The chunk is full: it goes to the run, and the declaration into the next one.
        Hold hold(ahead.Lock);
        ReadAheadJob& job = JobOf(ahead, sequence);
        if (!streaming) {
          // The run may begin with this job before its end.
          job.Opened = opened;
          job.State = JobState::Reading;
          streaming = true;
        }
        Publish(ahead, job, chunk);
        TellRun(ahead);
        chunk = AcquireChunk(ahead, sequence);
        quit = chunk == nullptr;
        if (!quit) AddRecord(*chunk, decl);
      };
  auto going = [&] { return !quit && !ahead.Quit.load(std::memory_order_relaxed); };
  const Language language = ReaderOf(ahead.Tags, order.Name, *ahead.Platform);
  const ScanEnd end =
      language != Language::Lines
          ? ScanWithReader(rt, file, reader.Source, language, ahead.Heads, reader.TagChars, lines,
                           unused, keep, going)
          : ScanLines(rt, file, RulesFor(ahead.Tags, ahead.Heads, order.Name), reader.Parsed,
                      lines, unused, keep, going, order.Stop);
  JobEnd ended;
  ended.PartEnd = FileOffset(file);
  CloseFile(rt, file);
  ended.CloseFailure = TakeResult(rt);
  ended.Lines = lines;
  ended.End = end;
  Hold hold(ahead.Lock);
  GiveDescriptorBack(ahead);
  ReadAheadJob& job = JobOf(ahead, sequence);
  if (chunk != nullptr) {
    if (chunk->Count > 0)
      Publish(ahead, job, chunk);
    else
      GiveBack(ahead, chunk);
  }
  job.Opened = opened;
  job.Ended = ended;
  job.State = JobState::Read;
  TellRun(ahead);
}

// Takes and runs shared tasks while there are any; the lock is given up while a task runs.
void RunTasks(ReadAhead& ahead) REQUIRES(ahead.Lock) {
  while (ahead.TaskNext < ahead.TaskCount) {
    const uint32_t index = ahead.TaskNext++;
    const ShareTask task = ahead.Task;
    void* const context = ahead.TaskContext;
    Release(ahead.Lock);
    task(context, index);
    Acquire(ahead.Lock);
    if (++ahead.TaskDone == ahead.TaskCount) WakeAll(ahead.TasksDone);
  }
}

void ReaderBody(void* context) {
  Reader& reader = *static_cast<Reader*>(context);
  ReadAhead& ahead = *reader.Pool;
  for (;;) {
    uint64_t sequence;
    DeclChunk* chunk = nullptr;
    bool descriptor = false;
    {
      Hold hold(ahead.Lock);
      ++ahead.ReadersIdle;
      while (!ahead.Quit && ahead.Handed == ahead.Named && ahead.TaskNext == ahead.TaskCount)
        Wait(ahead.WorkCame, ahead.Lock);
      --ahead.ReadersIdle;
      if (ahead.Quit) return;
      if (ahead.TaskNext < ahead.TaskCount) {
        RunTasks(ahead);
        continue;
      }
      sequence = ahead.Handed++;
      ReadAheadJob& job = JobOf(ahead, sequence);
      job.State = JobState::Checking;
      CopyOrder(reader.Order, job.Order);
      // Only a file that is plainly an ordinary disk file is opened here: opening a FIFO or a
      // device could act on its other side, which the run must do at its own time. Its
      // descriptor, and a chunk for its declarations while there are plenty, are taken in this
      // same turn of the lock.
      if (reader.Order.Regular) {
        descriptor = TakeDescriptor(ahead);
        if (ahead.Quit) return;
      }
      if (ahead.FreeCount > ReadAhead::HeadReserve) chunk = AcquireChunk(ahead, sequence);
    }
    ReadJob(reader, sequence, chunk, descriptor);
  }
}

void ShareAmongReaders(void* pool, uint32_t count, ShareTask task, void* context) {
  ReadAhead& ahead = *static_cast<ReadAhead*>(pool);
  Hold hold(ahead.Lock);
  ahead.Task = task;
  ahead.TaskContext = context;
  ahead.TaskCount = count;
  ahead.TaskNext = 0;
  ahead.TaskDone = 0;
  if (ahead.ReadersIdle > 0) WakeAll(ahead.WorkCame);
  RunTasks(ahead);  // the run's own thread takes its share
  while (ahead.TaskDone != ahead.TaskCount) Wait(ahead.TasksDone, ahead.Lock);
  ahead.TaskCount = 0;
  ahead.TaskNext = 0;
}

// The chunks the run has taken go back among the free ones.
void GiveBackTaken(ReadAhead& ahead) REQUIRES(ahead.Lock) {
  for (DeclChunk* chunk = ahead.Taken; chunk != nullptr;) {
    DeclChunk* next = chunk->Next == NoChunk ? nullptr : &ahead.Chunks[chunk->Next];
    GiveBack(ahead, chunk);
    chunk = next;
  }
  ahead.Taken = nullptr;
}

// Hands the run every chunk of Job that is ready, linked as they are; once the job is read,
// these are its last and Take tells how it ended.
void HandOver(ReadAhead& ahead, ReadAheadJob& job, HeadTake& take) REQUIRES(ahead.Lock) {
  take.Chunks = job.FirstChunk == NoChunk ? nullptr : &ahead.Chunks[job.FirstChunk];
  job.FirstChunk = job.LastChunk = NoChunk;
  ahead.Taken = take.Chunks;
  take.Last = job.State == JobState::Read;
  if (take.Last) take.Ended = job.Ended;
}

// The next place of the window, for Order.
ReadAheadJob& Name(ReadAhead& ahead, const JobOrder& order) REQUIRES(ahead.Lock) {
  ReadAheadJob& job = JobOf(ahead, ahead.Named++);
  CopyOrder(job.Order, order);
  job.State = JobState::Waiting;
  job.FirstChunk = job.LastChunk = NoChunk;
  job.Opened = HeadFile{};
  job.Ended = JobEnd{};
  return job;
}

// Waits on Progress until the head job has moved on as far as Ready says, looking for a break
// every few milliseconds: the break ends the run from the run's thread, never from a reader's.
template <typename Ready>
void WaitForHead(ReadAhead& ahead, Runtime& rt, Ready ready) REQUIRES(ahead.Lock) {
  while (!ready(JobOf(ahead, ahead.Head))) {
    ahead.RunWaiting = true;
    const bool timedOut = !WaitFor(ahead.Progress, ahead.Lock, 5);
    ahead.RunWaiting = false;
    if (timedOut) {
      Release(ahead.Lock);
      NoticeBreak(rt);
      Acquire(ahead.Lock);
    }
  }
}

}  // namespace

bool StartReadAhead(ReadAhead& ahead, Host& host, const ReadAheadLimits& limits) {
  ahead.Platform = &host;
  ahead.RunTakesUnbegunHead = limits.RunTakesUnbegunHead;
  ahead.Tags = limits.Tags;
  ahead.Heads = limits.Heads;
  const uint32_t chunks = limits.Chunks < ReadAhead::MaxChunks ? limits.Chunks : ReadAhead::MaxChunks;
  {
    Hold hold(ahead.Lock);
    ahead.Descriptors = limits.Descriptors;
  }
  if (limits.Descriptors == 0 || chunks == 0) return false;
  ahead.Chunks = new (std::nothrow) DeclChunk[chunks];
  if (ahead.Chunks == nullptr) return false;
  ahead.ChunkCount = chunks;
  {
    Hold hold(ahead.Lock);
    ahead.FreeChunk = NoChunk;
    ahead.FirstUntaken = 0;
    ahead.FreeCount = chunks;
  }
  const uint32_t readers = limits.Readers < ReadAhead::MaxReaders ? limits.Readers : ReadAhead::MaxReaders;
  for (uint32_t i = 0; i < readers; ++i) {
    Reader& reader = ahead.Readers[i];
    reader.Pool = &ahead;
    reader.Rt.Platform = &host;
    reader.Rt.NoticesBreak = false;
    reader.File.WatchAscii = limits.Heads;
    if (!host.StartThread(ReaderBody, &reader, reader.Thread)) break;
    reader.Started = true;
    ++ahead.ReaderCount;
  }
  return ahead.ReaderCount > 0;
}

void StopReadAhead(ReadAhead& ahead) {
  {
    Hold hold(ahead.Lock);
    ahead.Quit = true;
  }
  WakeAll(ahead.WorkCame);
  WakeAll(ahead.ChunkFreed);
  WakeAll(ahead.DescriptorFreed);
  for (uint32_t i = 0; i < ahead.ReaderCount; ++i) {
    Reader& reader = ahead.Readers[i];
    if (!reader.Started) continue;
    ahead.Platform->JoinThread(reader.Thread);
    reader.Started = false;
  }
  ahead.ReaderCount = 0;
  Hold hold(ahead.Lock);
  delete[] ahead.Chunks;
  ahead.Chunks = nullptr;
  ahead.ChunkCount = 0;
  ahead.Taken = nullptr;
  ahead.FreeChunk = NoChunk;
  ahead.FirstUntaken = 0;
  ahead.FreeCount = 0;
}

bool ReclaimDescriptors(ReadAhead& ahead, Runtime& rt) {
  Hold hold(ahead.Lock);
  if (ahead.DescriptorsInUse == 0) return false;
  ahead.DescriptorWanted = true;
  const uint32_t before = ahead.DescriptorsInUse;
  // A reader that waits for a chunk holds its file until the run takes its declarations.
  while (ahead.DescriptorsInUse > 0 && ahead.DescriptorsInUse > ahead.ReadersWaitingForChunks) {
    if (!WaitFor(ahead.DescriptorFreed, ahead.Lock, 5)) {
      hold.GiveUp();
      NoticeBreak(rt);
      hold.TakeAgain();
    }
  }
  return ahead.DescriptorsInUse < before;
}

void AllowDescriptors(ReadAhead& ahead) {
  {
    Hold hold(ahead.Lock);
    ahead.DescriptorWanted = false;
  }
  WakeAll(ahead.DescriptorFreed);
}

bool TakeHead(ReadAhead& ahead, Runtime& rt, HeadTake& take) {
  take = HeadTake{};
  Hold hold(ahead.Lock);
  ReadAheadJob& head = JobOf(ahead, ahead.Head);
  // A whole file that no reader has begun is the run's to read at once: it would only wait
  // for a reader to wake and do the same. A part is left to the readers, which read the parts
  // after it side by side.
  if (ahead.RunTakesUnbegunHead && head.State == JobState::Waiting && ahead.Handed == ahead.Head &&
      !head.Order.Part) {
    ++ahead.Handed;
    head.State = JobState::Declined;
    return false;
  }
  WaitForHead(ahead, rt, [](const ReadAheadJob& job) {
    return job.State == JobState::Declined || job.State == JobState::Reading ||
           job.State == JobState::Read;
  });
  if (head.State == JobState::Declined) return false;
  take.Opened = head.Opened;
  HandOver(ahead, head, take);
  return true;
}

void TakeMore(ReadAhead& ahead, Runtime& rt, HeadTake& take) {
  Hold hold(ahead.Lock);
  // The chunks taken last have been used: they go back in this same turn of the lock.
  GiveBackTaken(ahead);
  WaitForHead(ahead, rt, [](const ReadAheadJob& job) {
    return job.FirstChunk != NoChunk || job.State == JobState::Read;
  });
  HandOver(ahead, JobOf(ahead, ahead.Head), take);
}

void NameJobs(ReadAhead& ahead, const JobOrder* orders, uint32_t count) {
  Hold hold(ahead.Lock);
  for (uint32_t i = 0; i < count; ++i) Name(ahead, orders[i]);
}

void WakeReaders(ReadAhead& ahead) {
  Hold hold(ahead.Lock);
  if (ahead.ReadersIdle > 0 && ahead.Handed < ahead.Named) WakeAll(ahead.WorkCame);
}

void NameParts(ReadAhead& ahead, const JobOrder& whole, uint64_t partBytes, uint64_t partCount,
               uint64_t first, uint32_t count) {
  Hold hold(ahead.Lock);
  for (uint64_t part = first; part < first + count; ++part) {
    ReadAheadJob& job = Name(ahead, whole);
    job.Order.Part = true;
    job.Order.Start = part * partBytes;
    job.Order.Stop = part + 1 < partCount ? (part + 1) * partBytes : UINT64_MAX;
  }
  if (ahead.ReadersIdle > 0) WakeAll(ahead.WorkCame);
}

uint64_t NamedCount(ReadAhead& ahead) {
  Hold hold(ahead.Lock);
  return ahead.Named;
}

uint32_t WindowRoom(ReadAhead& ahead) {
  Hold hold(ahead.Lock);
  return ReadAhead::Window - static_cast<uint32_t>(ahead.Named - ahead.Head);
}

WorkShare ShareOfReaders(ReadAhead& ahead) {
  WorkShare share{ShareAmongReaders, &ahead, ahead.ReaderCount + 1};
  share.Scratch = reinterpret_cast<unsigned char*>(ahead.Chunks);
  share.ScratchSize = sizeof(DeclChunk) * ahead.ChunkCount;
  return share;
}

bool PassHead(ReadAhead& ahead, NameText& next, uint32_t& room) {
  Hold hold(ahead.Lock);
  GiveBackTaken(ahead);
  JobOf(ahead, ahead.Head).State = JobState::Free;
  ++ahead.Head;
  // The next job is the head now and may take the reserved chunks.
  if (ahead.ReadersWaitingForChunks > 0) WakeAll(ahead.ChunkFreed);
  room = ReadAhead::Window - static_cast<uint32_t>(ahead.Named - ahead.Head);
  if (ahead.Head == ahead.Named) return false;
  next.CutFrom(JobOf(ahead, ahead.Head).Order.Name.View());
  return true;
}
