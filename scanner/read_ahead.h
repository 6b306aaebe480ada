// The readers: threads that open, read and scan the files and parts of files that the source
// feed names to them, ahead of the run, and hand each one's declarations over in chunks, in the
// order named, for the run to take in its turn. A file that is not plainly a disk file, or that
// a reader cannot open, is declined and left to the run. What is read ahead, and when, is the
// feed's to decide (source_feed.h); this is only the machinery.
//
// Who owns what:
// - Everything in ReadAhead marked GUARDED_BY(Lock) is touched under Lock only, by any thread;
//   the compiler checks it (clang's -Wthread-safety).
// - A Reader belongs to its thread while the thread runs: its runtime, its file, its copy of
//   the job it reads. The run's thread sets it up before the thread starts and looks at it
//   again only after the thread has been joined.
// - A chunk belongs to whoever holds it: on the free list or a job's list of ready chunks it is
//   the lock's; taken by a reader it is that reader's until published; taken by the run (Taken)
//   it is the run's until the run's next call gives it back. Its records are read and written
//   without the lock by their one owner.
// - Nothing shared is handed out past the lock: the run gets copies (HeadTake) and the chunks
//   it owns.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/sync.h"
#include "runtime/thread_annotations.h"
#include "scanner/declaration.h"
#include "scanner/recognizer.h"
#include "scanner/language_scan.h"
#include "scanner/source_scan.h"
#include "scanner/work_share.h"
#include "textutil/bounded_string.h"

// Declarations handed from a reader to the run a few hundred at a time, in 12 KiB: the
// records from the front, the far text of the long names from the back.
// A chunk is set up when it is taken (AcquireChunk), never before: the run's thread would
// otherwise touch every page of them all before any reader starts.
struct DeclChunk {
  static constexpr uint32_t Room = 12276;
  uint32_t Count;
  uint32_t Next;    // the next chunk of the same job, or NoChunk
  uint32_t TextAt;  // where the far text begins
  unsigned char Bytes[Room];
};
static_assert(sizeof(DeclChunk) == 12288);

inline const Declaration& RecordOf(const DeclChunk& chunk, uint32_t i) {
  return reinterpret_cast<const Declaration*>(chunk.Bytes)[i];  // bytes only: no alignment
}
// Puts a declaration, its far text too, into the chunk; false when it has no room left.
inline bool AddRecord(DeclChunk& chunk, const Declaration& decl) {
  const size_t text = FarCarriedSize(decl);
  if ((chunk.Count + 1) * sizeof(Declaration) + text > chunk.TextAt) return false;
  Declaration& record = reinterpret_cast<Declaration*>(chunk.Bytes)[chunk.Count++];
  record = decl;
  if (IsFar(decl)) {
    chunk.TextAt -= static_cast<uint32_t>(text);
    char* copy = reinterpret_cast<char*>(chunk.Bytes) + chunk.TextAt;
    std::memcpy(copy, FarTextOf(decl), text);
    MoveFarText(record, copy);
  }
  return true;
}
inline constexpr uint32_t NoChunk = UINT32_MAX;

enum class JobState : uint8_t {
  Free,      // no file in this place of the window
  Waiting,   // named, no reader yet
  Checking,  // a reader is opening it
  Declined,  // left to the run
  Reading,   // opened: declarations come in chunks
  Read,      // read to its end, or to a failure
};

// What a job is: a whole file, or a part of the file that the run has open. A part holds the
// lines that start from Start (a multiple of the block size) up to Stop, of the very file of
// Identity.
struct JobOrder {
  NameText Name;  // first, and the rest after it: see CopyOrder
  bool Regular = false;  // plainly an ordinary disk file when it was named: a reader opens no
                         // other, since opening a FIFO or a device acts on its other side
  bool Part = false;
  FileIdentity Identity;
  uint64_t Start = 0;
  uint64_t Stop = UINT64_MAX;
};

// A copy of an order, its name by its length: a whole NameText is 4 KiB, most names a few
// bytes, and orders are copied at every hand-over. The fields after the name go as they are.
inline void CopyOrder(JobOrder& to, const JobOrder& from) {
  static_assert(offsetof(JobOrder, Name) == 0 && std::is_trivially_copyable_v<JobOrder>);
  constexpr size_t Rest = offsetof(JobOrder, Regular);
  to.Name.CutFrom(from.Name.View());
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + Rest,
              reinterpret_cast<const unsigned char*>(&from) + Rest, sizeof(JobOrder) - Rest);
}

// How a job's reading ended, for the run: its line count (from 0), how its data ended, what
// closing it recorded, and for a part that ended at Stop where the next part's first line
// starts (when the part had a line of its own).
struct JobEnd {
  uint64_t Lines = 0;
  ScanEnd End;
  FailureNumber CloseFailure = 0;
  uint64_t PartEnd = 0;
};

// The file at the head of the window as its reader opened it.
struct HeadFile {
  bool Identified = false;
  FileIdentity Identity;
};

// What the run has taken of the head job in one turn of the lock: the chunks ready then, linked
// through their Next (the run's until it takes more or passes the job), and, once the job is
// read, that they are its last and how it ended.
struct HeadTake {
  HeadFile Opened;
  DeclChunk* Chunks = nullptr;
  bool Last = false;
  JobEnd Ended;
};

// One place of the window.
struct ReadAheadJob {
  JobOrder Order;
  JobState State = JobState::Free;
  uint32_t FirstChunk = NoChunk;  // chunks ready for the run, in order
  uint32_t LastChunk = NoChunk;
  HeadFile Opened;  // once Reading or Read
  JobEnd Ended;     // once Read
};

// What each reader owns while its thread runs.
struct Reader {
  struct ReadAhead* Pool = nullptr;
  Runtime Rt;
  TextFile File;
  ParsedLine Parsed;
  SourceReader Source;
  TagText TagChars;
  JobOrder Order;  // the job it reads, copied when it took it
  HostThread Thread;
  bool Started = false;
};

// How much the readers may take: threads, files open at once, chunks. The memory set aside
// for them (ReadAheadReserve) is that of the largest.
struct ReadAheadLimits {
  uint32_t Readers = 1;
  // The files the readers may have open at once: what the limit on open descriptors leaves
  // beyond what the run needs itself.
  uint32_t Descriptors = 1;
  uint32_t Chunks = 384;  // tests choose fewer
  // The run reads a whole file at the head itself when no reader has begun it; tests of the
  // readers alone turn this off.
  bool RunTakesUnbegunHead = true;
  bool Tags = false;   // the lines are read by the tags file's rules
  bool Heads = false;  // each tag carries its line's head
};

struct ReadAhead {
  // Most files declare a few dozen names: a file ahead takes a small chunk, and a slow file at
  // the head leaves the readers many others to go on with.
  static constexpr uint32_t Window = 256;         // files ahead of the run, at most
  static constexpr uint32_t MaxChunks = 384;      // declarations ahead: 384 chunks, 4.5 MiB
  static constexpr uint32_t MaxReaders = 8;
  // Chunks the file at the head of the window may take when the others may not, so that the
  // run's own file never waits for files behind it.
  static constexpr uint32_t HeadReserve = 2;

  Host* Platform = nullptr;  // set before the threads start; read-only afterwards
  bool RunTakesUnbegunHead = true;  // likewise
  bool Tags = false;                // likewise
  bool Heads = false;               // likewise

  struct Lock Lock;
  Signal WorkCame;    // readers wait for a job
  Signal ChunkFreed;  // readers wait for a chunk
  Signal Progress;    // the run waits for the head job
  ReadAheadJob Jobs[Window] GUARDED_BY(Lock);
  uint64_t Head GUARDED_BY(Lock) = 0;    // the job the run takes next, or takes now
  uint64_t Named GUARDED_BY(Lock) = 0;   // jobs named so far
  uint64_t Handed GUARDED_BY(Lock) = 0;  // jobs taken by a reader so far
  // Who waits, so that nobody is woken for nothing: each wake-up is a system call.
  uint32_t ReadersIdle GUARDED_BY(Lock) = 0;
  uint32_t ReadersWaitingForChunks GUARDED_BY(Lock) = 0;
  bool RunWaiting GUARDED_BY(Lock) = false;
  // Work shared out once every file is read: tasks below TaskCount, taken in order.
  ShareTask Task GUARDED_BY(Lock) = nullptr;
  void* TaskContext GUARDED_BY(Lock) = nullptr;
  uint32_t TaskCount GUARDED_BY(Lock) = 0;
  uint32_t TaskNext GUARDED_BY(Lock) = 0;
  uint32_t TaskDone GUARDED_BY(Lock) = 0;
  Signal TasksDone;
  // Set under the lock; read without it by a reader in the middle of a file.
  std::atomic<bool> Quit = false;

  // The chunks themselves: set up before the threads start and given back after they end; who
  // may touch each is said above.
  DeclChunk* Chunks = nullptr;
  uint32_t ChunkCount = 0;
  DeclChunk* Taken GUARDED_BY(Lock) = nullptr;  // the chunks the run holds, linked
  // The free chunks: those given back, linked through Next, then those never taken yet, from
  // FirstUntaken on; FreeCount counts both.
  uint32_t FreeChunk GUARDED_BY(Lock) = NoChunk;
  uint32_t FirstUntaken GUARDED_BY(Lock) = 0;
  uint32_t FreeCount GUARDED_BY(Lock) = 0;

  Reader Readers[MaxReaders];
  uint32_t ReaderCount = 0;  // the run's own: set before the threads start and after they end

  // A reader takes one of the descriptors before it opens a file and gives it back once the
  // file is closed; while the run wants one, readers open nothing.
  uint32_t Descriptors GUARDED_BY(Lock) = 0;
  uint32_t DescriptorsInUse GUARDED_BY(Lock) = 0;
  bool DescriptorWanted GUARDED_BY(Lock) = false;
  Signal DescriptorFreed;
};

// Reading ahead wants room to spare: below this budget the run reads every source itself, and
// the readers' share never takes more than a twelfth of a budget.
inline constexpr uint64_t ReadAheadBudget = uint64_t{128} << 20;
// Threads of a run whose TOLVARN_WORKERS is not set: a reader for each processor beside the
// run's own thread, up to this many in all.
inline constexpr unsigned DefaultThreads = 8;

// The memory a running read-ahead may use beyond the entry heap (its state, the chunks of
// declarations, the readers' stacks and each a guard page), in whole MiB: set aside from the
// budget in every run that could read ahead, whether it does or not, so that a run stops out
// of memory at the same declaration with or without readers.
inline constexpr uint64_t ReadAheadReserve =
    (sizeof(struct ReadAhead) + sizeof(DeclChunk) * ReadAhead::MaxChunks +
     ReadAhead::MaxReaders * (ThreadStackSize + 4096) + (uint64_t{1} << 20) - 1) >>
    20 << 20;
static_assert(ReadAheadReserve == uint64_t{10} << 20,
              "the readers' share is what every capacity line has counted: 10 MiB");

// Starts up to Limits.Readers threads; false when not one could be started (the run then
// reads every file itself). StopReadAhead is due either way.
bool StartReadAhead(ReadAhead& ahead, Host& host, const ReadAheadLimits& limits);
// Ends the readers, at once, joins them and gives back their memory; what they have read is
// dropped.
void StopReadAhead(ReadAhead& ahead);

// The run's own open found no descriptor free: readers open nothing more, and those that hold
// a file are waited for until they have closed it, or until every one of them waits for the
// run (noticing a break on Rt meanwhile). True when a descriptor came free, so that the open
// is worth trying again; AllowDescriptors lets the readers go on.
bool ReclaimDescriptors(ReadAhead& ahead, Runtime& rt);
void AllowDescriptors(ReadAhead& ahead);

// How many more jobs the window can take.
uint32_t WindowRoom(ReadAhead& ahead);
// Names the next Count jobs, to be read ahead; readers that are busy take them as they come
// to them, and WakeReaders wakes those that sleep.
void NameJobs(ReadAhead& ahead, const JobOrder* orders, uint32_t count);
void WakeReaders(ReadAhead& ahead);
// Names parts First to First + Count - 1 of the file of Whole (its name and identity), which
// has PartCount parts of PartBytes each, the last running to the file's end.
void NameParts(ReadAhead& ahead, const JobOrder& whole, uint64_t partBytes, uint64_t partCount,
               uint64_t first, uint32_t count);
// The jobs named so far.
uint64_t NamedCount(ReadAhead& ahead);

// The run's side of the job at the head of the window. TakeHead waits (noticing a break on Rt
// every few milliseconds) until the job has been declined, read, or read far enough to begin
// with, and takes what is ready; false when it was declined, or when it is a whole file that no
// reader has begun, which the run then reads itself. Until the take is the last, TakeMore
// gives the chunks taken back and waits for the next ones or the job's end.
bool TakeHead(ReadAhead& ahead, Runtime& rt, HeadTake& take);
void TakeMore(ReadAhead& ahead, Runtime& rt, HeadTake& take);
// Moves the window on past the head job, read or declined, and tells the name of the job now
// at the head (false when no job is named there) and the window's room.
bool PassHead(ReadAhead& ahead, NameText& next, uint32_t& room);

// The readers and the run's own thread as a work share, for after the last file is read, with
// the chunks' memory, which nothing needs any more, as its scratch.
WorkShare ShareOfReaders(ReadAhead& ahead);
