// The outputs of a run, chosen once at its start from its settings: the report, or the tags
// file for vi and the TAGS file for Emacs (one of them or both); and what they ask of the run,
// each as its format says: which rules read the sources, whether a source that cannot be opened
// is passed over, whether the list keeps every entry, whether each tag carries its line's head.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/host.h"
#include "runtime/text_file.h"
#include "scanner/declaration.h"
#include "scanner/output_format.h"
#include "scanner/section_text.h"
#include "scanner/tag_path.h"
#include "textutil/bounded_string.h"

struct RunState;

inline constexpr uint32_t MaxOutputs = 2;

// One output of the run and all it holds.
struct Output {
  const OutputFormat* Format = nullptr;
  ReportNameText Name;
  TextFile File;
  // The new file that replaces the file of the name, while it is written.
  Replacement Replace;
  bool Replaces = false;
  bool Open = false;
  // NamesSources: where it names the sources from, and its name for the current one.
  TagFolders Folders;
  NameText SourcePath;
  SectionText Section;  // BySource: the current source's lines
};

// The run's settings of its outputs, from its environment.
struct OutputSettings {
  NameText Report;  // TOLVARN_REPORT: the report's name, when set and not empty
  NameText Tags;    // TOLVARN_TAGS: a tags file for vi in place of the report
  NameText Etags;   // TOLVARN_ETAGS: a TAGS file for Emacs in place of the report
};

struct RunOutputs {
  Output Items[MaxOutputs];
  uint32_t Count = 0;
  Output* ByName = nullptr;  // the output of the list, sorted by name, if any
  // What the formats chosen ask of the run.
  bool TagRules = false;
  bool PassesUnopened = false;
  bool Heads = false;         // an output by source: each tag carries its line's head
  bool NamesSources = false;
};

// Chooses the outputs from run.Settings; called once, before anything is read.
void ChooseOutputs(RunState& run, Host& host);
// The report's name, once the first source is open: after it, with the extension FUN, unless
// the settings name it.
void NameReport(RunState& run);

// Each output's name for the source just opened, for those that name their sources; false when
// one of them has none (the source is then passed over).
bool NameSourceForOutputs(RunState& run);
// The name the list keeps for the current source: its display name, or the name the output by
// name gives it.
std::string_view ListNameOfSource(const RunState& run);

// The outputs by source are opened before the first source is read; each tag of a source goes
// into their sections as it is kept, and a section is written when its source ends.
void OpenOutputsBySource(RunState& run);
void AddToSections(RunState& run, const Declaration& tag);
void EndSections(RunState& run);
// Once every source is read: the output by name written, every output put in its place.
void WriteOutputs(RunState& run);
// Closes what is still open of the outputs (a run that stops before they are whole).
void CloseOutputs(RunState& run);
