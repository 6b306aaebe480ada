#include "scanner/read_ahead.h"

#include <new>

namespace {

ReadAheadJob& JobOf(ReadAhead& ahead, uint64_t sequence) {
  return ahead.Jobs[sequence % ReadAhead::Window];
}

// A free chunk for the reader of file Sequence, or nullptr when the run is ending. Only the
// head file may take the last few.
RecordChunk* AcquireChunk(ReadAhead& ahead, Hold& hold, uint64_t sequence) {
  ++ahead.ReadersWaitingForChunks;
  WaitUntil(ahead.ChunkFreed, hold, [&] {
    return ahead.Quit || ahead.FreeCount > ReadAhead::HeadReserve ||
           (ahead.FreeCount > 0 && sequence == ahead.Head);
  });
  --ahead.ReadersWaitingForChunks;
  if (ahead.Quit) return nullptr;
  RecordChunk* chunk = &ahead.Chunks[ahead.FreeChunk];
  ahead.FreeChunk = chunk->Next;
  --ahead.FreeCount;
  chunk->Count = 0;
  chunk->Next = NoChunk;
  return chunk;
}

// Puts a chunk back among the free ones. Under the lock.
void GiveBackLocked(ReadAhead& ahead, RecordChunk* chunk) {
  chunk->Next = ahead.FreeChunk;
  ahead.FreeChunk = static_cast<uint32_t>(chunk - ahead.Chunks);
  ++ahead.FreeCount;
  if (ahead.ReadersWaitingForChunks > 0) WakeAll(ahead.ChunkFreed);
}

// Tells the driver, if it waits, that its file has moved on. Under the lock.
void TellDriver(ReadAhead& ahead) {
  if (ahead.DriverWaiting) Wake(ahead.Progress);
}

void Publish(ReadAhead& ahead, ReadAheadJob& job, RecordChunk* chunk) {
  const uint32_t index = static_cast<uint32_t>(chunk - ahead.Chunks);
  if (job.LastChunk == NoChunk)
    job.FirstChunk = index;
  else
    ahead.Chunks[job.LastChunk].Next = index;
  job.LastChunk = index;
}

// One of the descriptors the readers may hold, once one is free and the run wants none; false
// when the run is ending.
bool TakeDescriptor(ReadAhead& ahead) {
  Hold hold(ahead.Lock);
  WaitUntil(ahead.DescriptorFreed, hold, [&] {
    return ahead.Quit || (!ahead.DescriptorWanted && ahead.DescriptorsInUse < ahead.Descriptors);
  });
  if (ahead.Quit) return false;
  ++ahead.DescriptorsInUse;
  return true;
}

void GiveDescriptorBack(ReadAhead& ahead) {
  {
    Hold hold(ahead.Lock);
    --ahead.DescriptorsInUse;
  }
  WakeAll(ahead.DescriptorFreed);
}

// Reads file Sequence, or its part of the driver's source, as the driver would and hands its
// declarations over: at its end, in one go, or chunk by chunk for a file that declares more
// than a chunk holds. Each step with the
// driver is one turn of the lock, few as they are, since every wait may be a system call.
void ReadFile(Reader& reader, uint64_t sequence, RecordChunk* chunk) {
  ReadAhead& ahead = *reader.Pool;
  ReadAheadJob& job = JobOf(ahead, sequence);
  Runtime& rt = reader.Rt;
  TextFile& file = reader.File;
  // Only a file that is plainly an ordinary disk file is opened here: opening a FIFO or a
  // device could act on its other side, which the driver must do at its own time.
  bool opened = false;
  FileIdentity identity;
  bool identified = false;
  if (job.Regular && TakeDescriptor(ahead)) {
    OpenForReading(rt, file, job.Name);
    opened = TakeResult(rt) == 0;
    if (!opened) GiveDescriptorBack(ahead);
    if (opened) identified = ahead.Platform->IdentifyHandle(file.Handle, identity);
    // A part is read only from the very file that the driver has open.
    const bool otherFile = job.Part && !(identified && SameFile(identity, job.Identity));
    if (opened && (otherFile || !ahead.Platform->IsRegularFile(file.Handle))) {
      CloseFile(rt, file);
      TakeResult(rt);
      GiveDescriptorBack(ahead);
      opened = false;
    }
  }
  if (!opened) {
    Hold hold(ahead.Lock);
    if (chunk != nullptr) GiveBackLocked(ahead, chunk);
    job.State = JobState::Declined;
    TellDriver(ahead);
    return;
  }
  if (job.Part) StartReadingPart(rt, file, job.PartStart, job.PartStop);

  uint64_t lines = job.Part ? 0 : ahead.CountFrom;
  uint64_t unused = 0;
  bool quit = false;
  bool streaming = false;
  const ScanEnd end = ScanLines(
      rt, file, reader.Parsed, lines, unused,
      [&](const ParsedLine& parsed, uint64_t line) {
        if (chunk == nullptr) {
          Hold hold(ahead.Lock);
          chunk = AcquireChunk(ahead, hold, sequence);
          quit = chunk == nullptr;
          if (quit) return;
        }
        chunk->Records[chunk->Count++] =
            DeclRecord{line, parsed.DeclName, KindLetter(parsed)};
        if (chunk->Count < RecordChunk::Capacity) return;
        Hold hold(ahead.Lock);
        if (!streaming) {
          // The driver may begin with this file before its end.
          job.Identified = identified;
          job.Identity = identity;
          job.State = JobState::Reading;
          streaming = true;
        }
        Publish(ahead, job, chunk);
        TellDriver(ahead);
        chunk = AcquireChunk(ahead, hold, sequence);
        quit = chunk == nullptr;
      },
      [&] { return !quit && !ahead.Quit.load(std::memory_order_relaxed); }, job.PartStop);
  const uint64_t partEnd = FileOffset(file);
  CloseFile(rt, file);
  const FailureNumber closeFailure = TakeResult(rt);
  GiveDescriptorBack(ahead);
  Hold hold(ahead.Lock);
  if (chunk != nullptr) {
    if (chunk->Count > 0)
      Publish(ahead, job, chunk);
    else
      GiveBackLocked(ahead, chunk);
  }
  job.Identified = identified;
  job.Identity = identity;
  job.PartEnd = partEnd;
  job.Lines = lines;
  job.End = end;
  job.CloseFailure = closeFailure;
  job.State = JobState::Read;
  TellDriver(ahead);
}

// Takes and runs shared tasks while there are any; under the lock, which it gives up while a
// task runs.
void RunTasks(ReadAhead& ahead, Hold& hold) {
  while (ahead.TaskNext < ahead.TaskCount) {
    const uint32_t index = ahead.TaskNext++;
    const ShareTask task = ahead.Task;
    void* const context = ahead.TaskContext;
    hold.GiveUp();
    task(context, index);
    hold.TakeAgain();
    if (++ahead.TaskDone == ahead.TaskCount) WakeAll(ahead.TasksDone);
  }
}

void ReaderBody(void* context) {
  Reader& reader = *static_cast<Reader*>(context);
  ReadAhead& ahead = *reader.Pool;
  for (;;) {
    uint64_t sequence;
    RecordChunk* chunk = nullptr;
    {
      Hold hold(ahead.Lock);
      ++ahead.ReadersIdle;
      WaitUntil(ahead.WorkCame, hold, [&] {
        return ahead.Quit || ahead.Handed < ahead.Named || ahead.TaskNext < ahead.TaskCount;
      });
      --ahead.ReadersIdle;
      if (ahead.Quit) return;
      if (ahead.TaskNext < ahead.TaskCount) {
        RunTasks(ahead, hold);
        continue;
      }
      sequence = ahead.Handed++;
      JobOf(ahead, sequence).State = JobState::Checking;
      // A chunk for its declarations, in the same turn of the lock, while there are plenty.
      if (ahead.FreeCount > ReadAhead::HeadReserve) chunk = AcquireChunk(ahead, hold, sequence);
    }
    ReadFile(reader, sequence, chunk);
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
  RunTasks(ahead, hold);  // the driver's thread takes its share
  WaitUntil(ahead.TasksDone, hold, [&] { return ahead.TaskDone == ahead.TaskCount; });
  ahead.TaskCount = 0;
  ahead.TaskNext = 0;
}

// Waits on Progress for Ready, looking for a break every few milliseconds: the break ends the
// run from the driver's thread, never from a reader's.
template <typename Ready>
void WaitForProgress(ReadAhead& ahead, Runtime& rt, Hold& hold, Ready ready) {
  while (!ready()) {
    ahead.DriverWaiting = true;
    const bool timedOut = !WaitFor(ahead.Progress, ahead.Lock, 5);
    ahead.DriverWaiting = false;
    if (timedOut) {
      hold.GiveUp();
      NoticeBreak(rt);
      hold.TakeAgain();
    }
  }
}

}  // namespace

bool StartReadAhead(ReadAhead& ahead, Host& host, uint32_t readers, uint32_t descriptors,
                    uint64_t countFrom) {
  ahead.Platform = &host;
  ahead.CountFrom = countFrom;
  ahead.Descriptors = descriptors;
  if (descriptors == 0) return false;
  ahead.Chunks = new (std::nothrow) RecordChunk[ReadAhead::ChunkCount];
  if (ahead.Chunks == nullptr) return false;
  for (uint32_t i = 0; i < ReadAhead::ChunkCount; ++i)
    ahead.Chunks[i].Next = i + 1 < ReadAhead::ChunkCount ? i + 1 : NoChunk;
  ahead.FreeChunk = 0;
  ahead.FreeCount = ReadAhead::ChunkCount;
  if (readers > ReadAhead::MaxReaders) readers = ReadAhead::MaxReaders;
  for (uint32_t i = 0; i < readers; ++i) {
    Reader& reader = ahead.Readers[i];
    reader.Pool = &ahead;
    reader.Rt.Platform = &host;
    reader.Rt.NoticesBreak = false;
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
  delete[] ahead.Chunks;
  ahead.Chunks = nullptr;
  ahead.FreeChunk = NoChunk;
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

bool TakeHead(ReadAhead& ahead, Runtime& rt, ReadAheadJob*& job) {
  Hold hold(ahead.Lock);
  job = &JobOf(ahead, ahead.Head);
  WaitForProgress(ahead, rt, hold, [&] {
    return job->State == JobState::Declined || job->State == JobState::Reading ||
           job->State == JobState::Read;
  });
  return job->State != JobState::Declined;
}

bool TakeChunk(ReadAhead& ahead, Runtime& rt, RecordChunk*& chunk) {
  Hold hold(ahead.Lock);
  // The chunk taken last has been used: it goes back in this same turn of the lock.
  if (ahead.Taken != nullptr) {
    GiveBackLocked(ahead, ahead.Taken);
    ahead.Taken = nullptr;
  }
  ReadAheadJob& job = JobOf(ahead, ahead.Head);
  WaitForProgress(ahead, rt, hold,
                  [&] { return job.FirstChunk != NoChunk || job.State == JobState::Read; });
  if (job.FirstChunk == NoChunk) return false;
  chunk = &ahead.Chunks[job.FirstChunk];
  job.FirstChunk = chunk->Next;
  if (job.FirstChunk == NoChunk) job.LastChunk = NoChunk;
  ahead.Taken = chunk;
  return true;
}

void NameFiles(ReadAhead& ahead, const NameText* names, const bool* regular, uint32_t count) {
  Hold hold(ahead.Lock);
  for (uint32_t i = 0; i < count; ++i) {
    ReadAheadJob& job = JobOf(ahead, ahead.Named++);
    job = ReadAheadJob{};
    job.Name = names[i];
    job.Regular = regular[i];
    job.State = JobState::Waiting;
  }
  if (ahead.ReadersIdle > 0) WakeAll(ahead.WorkCame);
}

void NameParts(ReadAhead& ahead, const NameText& name, const FileIdentity& identity,
               uint64_t partBytes, uint64_t partCount, uint64_t first, uint32_t count) {
  Hold hold(ahead.Lock);
  for (uint64_t part = first; part < first + count; ++part) {
    ReadAheadJob& job = JobOf(ahead, ahead.Named++);
    job = ReadAheadJob{};
    job.Name = name;
    job.Identity = identity;
    job.Part = true;
    job.Regular = true;
    job.PartStart = part * partBytes;
    job.PartStop = part + 1 < partCount ? (part + 1) * partBytes : UINT64_MAX;
    job.State = JobState::Waiting;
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
  return WorkShare{ShareAmongReaders, &ahead, ahead.ReaderCount + 1};
}

unsigned char* ReadersScratch(ReadAhead& ahead, size_t& size) {
  size = sizeof(RecordChunk) * ReadAhead::ChunkCount;
  return reinterpret_cast<unsigned char*>(ahead.Chunks);
}

const ReadAheadJob& HeadJob(ReadAhead& ahead) {
  Hold hold(ahead.Lock);
  return JobOf(ahead, ahead.Head);
}

bool PassHead(ReadAhead& ahead, NameText& next) {
  Hold hold(ahead.Lock);
  if (ahead.Taken != nullptr) {
    GiveBackLocked(ahead, ahead.Taken);
    ahead.Taken = nullptr;
  }
  JobOf(ahead, ahead.Head).State = JobState::Free;
  ++ahead.Head;
  // The next file is the head now and may take the reserved chunks.
  if (ahead.ReadersWaitingForChunks > 0) WakeAll(ahead.ChunkFreed);
  if (ahead.Head == ahead.Named) return false;
  next = JobOf(ahead, ahead.Head).Name;
  return true;
}
