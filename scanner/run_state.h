// Everything one run owns, from the command line to the last console line: the run driver
// creates it once and every part of the scanner works on it.
#pragma once

#include <cstdint>

#include "runtime/entry_heap.h"
#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"
#include "scanner/decl_list.h"
#include "scanner/recognizer.h"
#include "textutil/bounded_string.h"

struct RunState {
  Runtime Rt;

  BoundedString<33> SourceName;   // as given: argument, list entry or search result
  BoundedString<33> ListName;     // the argument without its "@"
  BoundedString<33> DisplayName;  // lower-cased, first letter capitalised
  uint32_t TotalLines = 0;
  uint32_t FileLines = 0;  // also the number of the line just read
  uint32_t FoundCount = 0;
  bool MoreSources = false;
  bool ListMode = false;
  bool ListDone = false;
  TextFile SourceFile;
  TextFile ListFile;
  DirSearch Search;

  ParsedLine Parsed;
  DeclList List;
  EntryHeap Heap;

  BoundedString<33> ReportName;
  TextFile ReportFile;
  bool ReportCreated = false;
  // The file that ReportName named when it was fixed, and whether the run has read it.
  bool ReportExisted = false;
  bool ReportIsInput = false;
  FileIdentity ReportIdentity;
};
