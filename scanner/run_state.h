// Everything one run owns, from the command line to the last console line: the run driver
// creates it once and every part of the scanner works on it.
#pragma once

#include <cstdint>

#include "runtime/entry_heap.h"
#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"
#include "scanner/decl_list.h"
#include "scanner/decl_order.h"
#include "scanner/files_read.h"
#include "scanner/language_scan.h"
#include "scanner/recognizer.h"
#include "scanner/source_feed.h"
#include "scanner/source_names.h"
#include "scanner/outputs.h"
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
  // Which sources are read ahead, and the readers that read them.
  SourceFeed Feed;
  TextFile SourceFile;
  // The file of the current source, when the host could tell it.
  bool SourceIdentified = false;
  FileIdentity SourceIdentity;

  ParsedLine Parsed;
  // A source in a language of its own is read by its reader, its tags made here.
  SourceReader Reader;
  TagText TagChars;
  DeclList List;
  EntryHeap Heap;
  // The slot of the current source's record, taken at its first declaration.
  uint32_t SourceSlot = NoSourceSlot;
  OrderCursor Order;  // the report's walk through the sorted list

  // The run's outputs, chosen once from its settings, and what they ask of it.
  OutputSettings Settings;
  RunOutputs Outputs;
  // The current source is one that an output cannot name: it is read as any other, for the
  // files the run read, and its declarations are dropped.
  bool DropDeclarations = false;
  uint64_t SourcesSkipped = 0;  // could not be opened, in a run that goes on past them
  // Every file the run has read, which the report must not be.
  FilesRead Inputs;
};
