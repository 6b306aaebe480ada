// Reading ahead: threads that open, read and scan the run's next ordinary disk files, or the
// parts of one large source, while the run driver is still on an earlier one, so that the
// driver has only to take each file's or part's results in turn. A file that is not plainly a
// disk file, or that a reader cannot open, is left to the driver, which then reads it itself,
// as a run without readers does. The readers keep at most a bounded number of files and of
// declarations ahead of the driver.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/sync.h"
#include "scanner/decl_list.h"
#include "scanner/recognizer.h"
#include "scanner/source_scan.h"
#include "scanner/work_share.h"
#include "textutil/bounded_string.h"

// A declaration as a reader found it.
struct DeclRecord {
  uint64_t Line;
  BoundedString<20> Name;
  char Kind;
};
static_assert(sizeof(DeclRecord) == 32);

// Declarations handed from a reader to the driver a few hundred at a time.
struct RecordChunk {
  static constexpr uint32_t Capacity = 384;
  uint32_t Count = 0;
  uint32_t Next = 0;  // the next chunk of the same file, or NoChunk
  DeclRecord Records[Capacity];
};
inline constexpr uint32_t NoChunk = UINT32_MAX;

enum class JobState : uint8_t {
  Free,      // no file in this place of the window
  Waiting,   // named, no reader yet
  Checking,  // a reader is opening it
  Declined,  // left to the driver
  Reading,   // opened: declarations come in chunks
  Read,      // read to its end, or to a failure
};

// One file of the window, or one part of the driver's own source: its name, and what its
// reader found.
struct ReadAheadJob {
  NameText Name;
  JobState State = JobState::Free;
  bool Regular = false;  // plainly an ordinary disk file when it was named
  // A part: the lines that start from PartStart (a multiple of the block size) up to
  // PartStop, of the file that the driver has open (Identity). Its lines are counted from 0;
  // once End says AtStop, PartEnd is where the next part's first line starts, when the part
  // had a line of its own.
  bool Part = false;
  uint64_t PartStart = 0;
  uint64_t PartStop = UINT64_MAX;
  uint64_t PartEnd = 0;
  uint32_t FirstChunk = NoChunk;  // chunks ready for the driver, in order
  uint32_t LastChunk = NoChunk;
  bool Identified = false;
  FileIdentity Identity;
  uint64_t Lines = 0;                // its line count, once read
  ScanEnd End;                       // how its data ended
  FailureNumber CloseFailure = 0;    // what closing it recorded
};

// What each reader owns: the runtime of its thread and a text file with its buffer.
struct Reader {
  struct ReadAhead* Pool = nullptr;
  Runtime Rt;
  TextFile File;
  ParsedLine Parsed;
  HostThread Thread;
  bool Started = false;
};

struct ReadAhead {
  // Most files declare a few dozen names: a file ahead takes a small chunk, and a slow file at
  // the head leaves the readers many others to go on with.
  static constexpr uint32_t Window = 256;      // files ahead of the driver, at most
  static constexpr uint32_t ChunkCount = 384;  // declarations ahead: 384 chunks, 4.5 MiB
  static constexpr uint32_t MaxReaders = 8;
  // Chunks the file at the head of the window may take when the others may not, so that the
  // driver's own file never waits for files behind it.
  static constexpr uint32_t HeadReserve = 2;

  Host* Platform = nullptr;
  uint64_t CountFrom = 0;  // where the line numbers of each file start

  struct Lock Lock;
  Signal WorkCame;   // readers wait for a file to read
  Signal ChunkFreed; // readers wait for a chunk
  Signal Progress;   // the driver waits for its file
  ReadAheadJob Jobs[Window];
  uint64_t Head = 0;    // the file the driver takes next, or takes now
  uint64_t Named = 0;   // files named so far
  uint64_t Handed = 0;  // files taken by a reader so far
  // Who waits, so that nobody is woken for nothing: each wake-up is a system call.
  uint32_t ReadersIdle = 0;
  uint32_t ReadersWaitingForChunks = 0;
  bool DriverWaiting = false;
  // Work shared out once every file is read: tasks below TaskCount, taken in order.
  ShareTask Task = nullptr;
  void* TaskContext = nullptr;
  uint32_t TaskCount = 0;
  uint32_t TaskNext = 0;
  uint32_t TaskDone = 0;
  Signal TasksDone;
  std::atomic<bool> Quit = false;  // read without the lock by a reader in the middle of a file

  RecordChunk* Chunks = nullptr;
  RecordChunk* Taken = nullptr;  // the chunk the driver holds
  uint32_t FreeChunk = NoChunk;  // the free chunks, linked through Next
  uint32_t FreeCount = 0;

  Reader Readers[MaxReaders];
  uint32_t ReaderCount = 0;

  // The files the readers may have open at once: what the limit on open descriptors leaves
  // beyond what the run needs itself. A reader takes one of them before it opens a file and
  // gives it back once the file is closed; while the run wants one, readers open nothing.
  uint32_t Descriptors = 0;
  uint32_t DescriptorsInUse = 0;
  bool DescriptorWanted = false;
  Signal DescriptorFreed;
};

// Reading ahead wants room to spare: below this budget the run reads every source itself, and
// the readers' share never takes more than a twelfth of a budget.
inline constexpr uint64_t ReadAheadBudget = uint64_t{128} << 20;
// Threads of a run whose TOLVARN_WORKERS is not set: as many as there are processors, up to
// this many, the run's own included.
inline constexpr unsigned DefaultThreads = 8;

// The memory a running read-ahead may use beyond the entry heap (its state, the chunks of
// declarations, the readers' stacks and each a guard page), in whole MiB: set aside from the
// budget in every run that could read ahead, whether it does or not, so that a run stops out
// of memory at the same declaration with or without readers.
inline constexpr uint64_t ReadAheadReserve =
    (sizeof(struct ReadAhead) + sizeof(RecordChunk) * ReadAhead::ChunkCount +
     ReadAhead::MaxReaders * (ThreadStackSize + 4096) + (uint64_t{1} << 20) - 1) >>
    20 << 20;

// Starts up to Readers threads, which may hold Descriptors files open at once between them;
// false when not one could be started (the driver then reads every file itself).
bool StartReadAhead(ReadAhead& ahead, Host& host, uint32_t readers, uint32_t descriptors,
                    uint64_t countFrom);

// The run's own open found no descriptor free: readers open nothing more, and those that hold
// a file are waited for until they have closed it, or until every one of them waits for the
// run (noticing a break on Rt meanwhile). True when a descriptor came free, so that the open
// is worth trying again; AllowDescriptors lets the readers go on.
bool ReclaimDescriptors(ReadAhead& ahead, Runtime& rt);
void AllowDescriptors(ReadAhead& ahead);
// Ends the readers, at once, and gives back their memory; what they have read is dropped.
void StopReadAhead(ReadAhead& ahead);

// How many more files the window can take.
uint32_t WindowRoom(ReadAhead& ahead);
// Names the next Count files of the run, to be read ahead; Regular says of each whether it was
// plainly an ordinary disk file when it was named (a reader opens no other).
void NameFiles(ReadAhead& ahead, const NameText* names, const bool* regular, uint32_t count);
// The files and parts named so far.
uint64_t NamedCount(ReadAhead& ahead);
// Names parts First to First + Count - 1 of the file Name (Identity), which has PartCount parts
// of PartBytes each, the last running to the file's end.
void NameParts(ReadAhead& ahead, const NameText& name, const FileIdentity& identity,
               uint64_t partBytes, uint64_t partCount, uint64_t first, uint32_t count);

// The driver's side of the file at the head of the window. TakeHead waits (noticing a break
// on Rt every few milliseconds) until the file has been declined, read, or read far enough to
// begin with; false when it was declined. TakeChunk then hands over its chunks in order, and
// false once the file is read (its Lines, End and CloseFailure then stand in its job); a chunk
// goes back with the next call.
bool TakeHead(ReadAhead& ahead, Runtime& rt, ReadAheadJob*& job);
bool TakeChunk(ReadAhead& ahead, Runtime& rt, RecordChunk*& chunk);
// The head file's job, once TakeChunk has said that it is read.
const ReadAheadJob& HeadJob(ReadAhead& ahead);
// The work share of the readers and the driver's own thread, for after the last file is read.
WorkShare ShareOfReaders(ReadAhead& ahead);
// Memory of the readers that is free once every file is read, for the driver's own use.
unsigned char* ReadersScratch(ReadAhead& ahead, size_t& size);

// Moves the window on past the head file, read or declined, and tells the name of the file
// now at the head; false when no file is named there.
bool PassHead(ReadAhead& ahead, NameText& next);
