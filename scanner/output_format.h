// What makes one kind of output of a run (the report, the tags file, the Emacs TAGS file), as one
// unit behind this interface: how its refusal line names it, which file it may replace, what
// comes before its entries, and how its entries are ordered and written. The run chooses its
// outputs once, at its start (outputs.h); everything it does with the sources follows from
// what they ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/check_sites.h"
#include "scanner/declaration.h"
#include "scanner/list_text.h"
#include "textutil/case_fold.h"

struct RunState;
struct Output;
struct TextFile;

// How an output orders its entries.
enum class OutputOrder : uint8_t {
  // The run's list, sorted by name once every source is read: a line per entry.
  ByName,
  // A section per source in the order read, its entries in the order found, each section
  // written as its source ends: nothing of a source is kept past it.
  BySource,
};

struct OutputFormat {
  std::string_view Label;  // how its refusal line names it: "Report file "
  // Whether a file that begins with Start (the whole file when Whole) is one of its kind, which
  // it may replace; nullptr: any file.
  bool (*IsOfKind)(std::string_view start, bool whole) = nullptr;
  std::string_view NotOfKind;  // the refusal line's end over a file of another kind
  // How it asks the sources to be read: by the tag rules (not the report's); going on past a
  // source that cannot be opened; each source named as an editor opens it from the output's
  // folder (not by its display name).
  bool TagRules = false;
  bool PassesUnopened = false;
  bool NamesSources = false;
  // What comes before the entries, each statement checked at a site of its own.
  void (*Head)(RunState& run, Output& output) = nullptr;
  OutputOrder Order = OutputOrder::ByName;
  // ByName: the order's folding of letters, and the line of an entry (its context: the list).
  const FoldTable* Fold = nullptr;
  LineFormat Line{};
  // BySource: a section's first lines, for a source named File whose entries' lines take Size
  // bytes; and the line of an entry, which carries the head of its line (HeadOf) and the
  // line's offset (FarLineStart). Each returns its length.
  size_t (*SectionHead)(char* out, std::string_view file, uint64_t size) = nullptr;
  size_t (*EntryLine)(char* out, const Declaration& tag) = nullptr;
  size_t EntryRoom = 0;  // the most an entry's line takes
  CheckSite LinesSite{};  // where each statement of the entries is checked
};
