// The source feed: hands the run its sources one at a time, in their order, and decides what
// is read ahead on the readers' threads (read_ahead.h) and when. It takes the names from the
// run's SourceNames, names ordinary disk files (or the parts of one large source) to the
// readers, keeps their window full, holds it at a source that may wait, and gives the run each
// source open and read: by a reader, whose declarations it replays in order, or on the run's
// own thread. The run sees the same sources, lines, declarations and failures, at the same
// checks, with any number of threads.
//
// Every function here runs on the run's own thread; the readers' side of the window is theirs.
#pragma once

#include <cstdint>

#include "runtime/host.h"
#include "scanner/read_ahead.h"
#include "scanner/source_names.h"
#include "scanner/source_scan.h"
#include "scanner/work_share.h"
#include "textutil/bounded_string.h"

struct RunState;

struct SourceFeed {
  // How many threads may work on the run, its own included (TOLVARN_WORKERS): 1 is the run's
  // thread alone; 0 lets the processors decide: a reader for each, up to DefaultThreads.
  unsigned Workers = 0;
  // The budget had room for the readers' share of memory, which is set aside: they may run.
  bool ThreadsMayRun = false;
  // A source named by itself that is larger than this is read by the readers in parts of this
  // size (a multiple of the block size); tests choose smaller parts.
  uint64_t PartBytes = uint64_t{256} << 10;
  // Tests choose fewer chunks of declarations for the readers.
  uint32_t Chunks = ReadAhead::MaxChunks;

  ReadAhead* Ahead = nullptr;  // the readers, while the run has them
  // The run has one source, named by itself as its one argument: it alone may be read in
  // parts.
  bool OnlySource = false;
  // The window takes no name after job HeldAt, a source that may wait, until the run has
  // passed it.
  bool Held = false;
  uint64_t HeldAt = 0;
  uint64_t SourcesRead = 0;  // to their ends, by the run
  // The names have no further one (after those named to the readers), or failed there, or
  // came to a list that cannot be opened: the step the run takes once it comes to that point,
  // and the "@NAME" of that list.
  bool NamesEnded = false;
  NameStep EndStep;
  NameText RefusedList;
  // The name of the source after the current one, when the readers have it.
  bool HasNext = false;
  NameText Next;
  // A source is open (or was, by its reader) and not yet closed: a source that could not be
  // opened leaves none.
  bool SourceOpen = false;
  // The current source was read by a reader, which has closed it already; this is what
  // closing it recorded, for the place where the run would close it.
  bool ReadByReader = false;
  FailureNumber ReaderCloseFailure = 0;
  HeadTake Take;  // what the run has taken of it
};

// The run's first source name, into SourceName, before anything is shown: a first list that
// cannot be opened, or a search that finds nothing, stops the run before the banner.
NameStep TakeFirstName(RunState& run);

// Sets the readers' memory aside from the heap's budget when the budget is large enough for
// them to run at all, before the capacity line is made from what is left.
void SetReadersAside(RunState& run);

// After the capacity line: starts the readers when the run may read ahead, and names them the
// first sources.
void StartFeed(RunState& run);

// Opens the source named SourceName: takes it from its reader, or opens it here. Returns the
// failure number of an open that failed.
FailureNumber OpenSource(RunState& run);

// Reads the open source to its end, the run keeping each declaration as it comes with the
// counts as they stood at its line; returns how its data ended. A large source named by itself
// is read in parts by readers started for it.
ScanEnd ReadSource(RunState& run);

// The next source's name into SourceName, in its turn, or the end of the names, a failure of
// the names, or a list that cannot be opened ("@NAME" then in SourceName), where a run on one
// thread meets them.
NameStep NextSource(RunState& run);

// Closes the current source, or takes up what its reader recorded when closing it.
void CloseSource(RunState& run);

// The threads for the sort and the report: the readers, started now when there are many
// declarations and none were started for the sources.
WorkShare ShareForReport(RunState& run);
