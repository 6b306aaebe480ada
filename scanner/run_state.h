// Everything one run owns, from the command line to the last console line: the run driver
// creates it once and every part of the scanner works on it.
#pragma once

#include <cstdint>

#include "runtime/entry_heap.h"
#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"
#include "scanner/decl_list.h"
#include "scanner/input_log.h"
#include "scanner/read_ahead.h"
#include "scanner/recognizer.h"
#include "scanner/source_names.h"
#include "textutil/bounded_string.h"

inline constexpr uint32_t NoSourceSlot = UINT32_MAX;

struct RunState {
  Runtime Rt;

  // As given, whole: the argument, a list entry or a name found by the search (a name of more
  // than 4,096 bytes keeps its first 4,096, which no system opens).
  NameText SourceName;
  NameText DisplayName;  // lower-cased, first letter capitalised
  // 64 bits, so that no source or run is long enough to wrap them.
  uint64_t TotalLines = 0;
  uint64_t FileLines = 0;  // also the number of the line just read
  uint64_t FoundCount = 0;
  // Where the line counts of the run and of each source start: 0, or in tests just below a
  // power of two that a narrower counter would wrap at.
  uint64_t CountFrom = 0;
  // Where the names of the sources come from: the arguments, the lists among them, the search.
  SourceNames Names;
  // The run has one source, named by itself as its one argument.
  bool OnlySource = false;
  TextFile SourceFile;
  // The file of the current source, when the host could tell it.
  bool SourceIdentified = false;
  FileIdentity SourceIdentity;

  // How many threads may work on the run, its own included (TOLVARN_WORKERS): 1 is the driver
  // alone; 0 lets the processors decide.
  unsigned Readers = 0;
  // The budget had room for the threads' share of memory, which is set aside: they may run.
  bool ThreadsMayRun = false;
  ReadAhead* Ahead = nullptr;  // the threads beside the driver, when the run has them
  // A source named by itself that is larger than this is read by the readers in parts of this
  // size (a multiple of the block size); tests choose smaller parts.
  uint64_t PartBytes = uint64_t{256} << 10;
  // The current source was read by a reader, which has closed it already; this is what
  // closing it recorded, for the place where the driver would close it.
  bool SourceReadAhead = false;
  FailureNumber SourceCloseFailure = 0;
  // The names have no further one (after the files named to the readers), or failed there, or
  // came to a list that cannot be opened: the step that the driver takes once it comes to
  // that point.
  bool NamesEnded = false;
  NameStep NamesStep;
  NameText RefusedList;  // "@NAME" of that list
  // The window takes no name after job WindowHeldAt, a source that may wait, until the run has
  // passed it.
  bool WindowHeld = false;
  uint64_t WindowHeldAt = 0;
  uint64_t SourcesRead = 0;  // to their ends, by the run
  bool AheadHasNext = false;  // the source after the current one, named to the readers
  NameText AheadNext;

  ParsedLine Parsed;
  DeclList List;
  EntryHeap Heap;
  // The slot of the current source's record, taken at its first declaration.
  uint32_t SourceSlot = NoSourceSlot;
  OrderCursor Order;  // the report's walk through the sorted list

  ReportNameText ReportName;  // the first source's name with the extension FUN, whole
  NameText ReportSetting;     // TOLVARN_REPORT: the report's name, when set and not empty
  TextFile ReportFile;
  bool ReportCreated = false;
  // Every file the run has read, which the report must not be.
  InputLog Inputs;
};
