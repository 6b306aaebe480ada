#include "scanner/outputs.h"

#include "scanner/capacity.h"
#include "scanner/console.h"
#include "scanner/etags_file.h"
#include "scanner/output_file.h"
#include "scanner/report.h"
#include "scanner/run_state.h"
#include "scanner/tags_file.h"
#include "textutil/decimal.h"
#include "textutil/text_routines.h"

namespace {

Output& AddOutput(RunOutputs& outputs, const OutputFormat& format, std::string_view name) {
  Output& output = outputs.Items[outputs.Count++];
  output.Format = &format;
  output.Name.CutFrom(name);
  outputs.TagRules |= format.TagRules;
  outputs.PassesUnopened |= format.PassesUnopened;
  outputs.NamesSources |= format.NamesSources;
  if (format.Order == OutputOrder::ByName) outputs.ByName = &output;
  if (format.Order == OutputOrder::BySource) outputs.Heads = true;
  return output;
}

// The name an output gives the source just opened, into its SourcePath: one that reaches it
// from the output's folder, and that an editor opens as it stands. False when it has none.
bool NameSource(RunState& run, Output& output) {
  Host& host = *run.Rt.Platform;
  NameText path;
  if (!NameForTags(host, output.Folders, run.SourceName,
                   run.SourceIdentified ? &run.SourceIdentity : nullptr, path))
    return false;
  // A name that vim would expand when it jumps (a variable, a command in backticks, a pattern
  // that another file may match) could open another file, or run something: none is written.
  // A name beginning with "~" goes after "./", which no editor takes for a home folder.
  if (path.View().find_first_of("`$[{") != std::string_view::npos) return false;
  NameText& named = output.SourcePath;
  named.Clear();
  if (path.Chars[0] == '~') named.Append(output.Folders.Windows ? ".\\" : "./");
  const size_t length = host.NameInUtf8(path.View(), named.Chars + named.Length,
                                        NameText::Capacity - named.Length);
  if (length == SIZE_MAX) return false;
  named.Length = static_cast<NameText::LengthType>(named.Length + length);
  return true;
}

void WriteListed(RunState& run, Output& output) {
  Runtime& rt = run.Rt;
  const OutputFormat& format = *output.Format;
  const WorkShare share = ShareForReport(run);
  SortEntries(run.List, share);
  LineFormat line = format.Line;
  line.Context = &run.List;
  ListText text;
  StartText(text, run.List, run.Order, line, share, output.File.Interactive);
  // One statement for each piece of text, whichever way it was made: a disk file takes the
  // same bytes in the same blocks either way, so a failure leaves the same file behind and
  // is met at this same check.
  for (std::string_view piece; NextPiece(text, piece);) {
    WriteText(rt, output.File, piece);
    EndWrite(rt, output.File);
    CheckResult(rt, format.LinesSite);
  }
}

}  // namespace

void ChooseOutputs(RunState& run, Host& host) {
  RunOutputs& outputs = run.Outputs;
  const OutputSettings& settings = run.Settings;
  if (settings.Tags.Empty() && settings.Etags.Empty()) {
    AddOutput(outputs, ReportFormat, {});  // named once the first source is open
  } else {
    // Emacs and vim users share trees: a run may write both files.
    if (!settings.Tags.Empty()) AddOutput(outputs, TagsFormat, settings.Tags);
    if (!settings.Etags.Empty()) AddOutput(outputs, EtagsFormat, settings.Etags);
  }
  if (outputs.ByName != nullptr) run.List.Fold = outputs.ByName->Format->Fold;
  run.List.Utf8Widths = !host.WindowsNames();
  for (uint32_t i = 0; i < outputs.Count; ++i) {
    Output& output = outputs.Items[i];
    if (!output.Format->NamesSources) continue;
    // Relative names made relative to the output's folder, as its readers read them.
    TagFolders& folders = output.Folders;
    folders.Windows = host.WindowsNames();
    folders.Given.CutFrom(FolderOfFile(output.Name, folders.Windows));
    if (!host.CurrentFolder(folders.Current)) folders.Current.Clear();
  }
}

void NameReport(RunState& run) {
  for (uint32_t i = 0; i < run.Outputs.Count; ++i) {
    Output& output = run.Outputs.Items[i];
    if (output.Format != &ReportFormat) continue;
    // Whole: the name of the source with its extension replaced, however long the source's
    // is, unless the run was given a name for it.
    output.Name = run.Settings.Report.Empty() ? ReplaceExtension(run.SourceName, "FUN")
                                              : ReportNameText(run.Settings.Report);
  }
}

bool NameSourceForOutputs(RunState& run) {
  for (uint32_t i = 0; i < run.Outputs.Count; ++i) {
    Output& output = run.Outputs.Items[i];
    if (output.Format->NamesSources && !NameSource(run, output)) return false;
  }
  return true;
}

std::string_view ListNameOfSource(const RunState& run) {
  const Output* byName = run.Outputs.ByName;
  return byName != nullptr && byName->Format->NamesSources ? byName->SourcePath.View()
                                                            : run.DisplayName.View();
}

void OpenOutputsBySource(RunState& run) {
  for (uint32_t i = 0; i < run.Outputs.Count; ++i) {
    Output& output = run.Outputs.Items[i];
    if (output.Format->Order != OutputOrder::BySource) continue;
    OpenOutput(run, output);
    if (output.Format->Head != nullptr) output.Format->Head(run, output);
  }
}

void AddToSections(RunState& run, const Declaration& tag) {
  for (uint32_t i = 0; i < run.Outputs.Count; ++i) {
    Output& output = run.Outputs.Items[i];
    const OutputFormat& format = *output.Format;
    if (format.Order != OutputOrder::BySource) continue;
    char* room = SectionRoom(output.Section, run.Heap, format.EntryRoom);
    if (room == nullptr) StopOutOfMemory(run);
    CommitSection(output.Section, format.EntryLine(room, tag));
  }
}

void EndSections(RunState& run) {
  Runtime& rt = run.Rt;
  for (uint32_t i = 0; i < run.Outputs.Count; ++i) {
    Output& output = run.Outputs.Items[i];
    SectionText& section = output.Section;
    const OutputFormat& format = *output.Format;
    if (format.Order != OutputOrder::BySource || section.Length == 0) continue;
    char head[2 + MaxNameLength + 1 + MaxDecimalDigits + 1];
    WriteText(rt, output.File,
              std::string_view(head, format.SectionHead(head, output.SourcePath, section.Length)));
    std::string_view piece;
    for (uint32_t p = 0; SectionPiece(section, p, piece); ++p) WriteText(rt, output.File, piece);
    EndWrite(rt, output.File);
    CheckResult(rt, format.LinesSite);
    ClearSection(section);
  }
}

void WriteOutputs(RunState& run) {
  if (Output* byName = run.Outputs.ByName) {
    OpenOutput(run, *byName);
    if (byName->Format->Head != nullptr) byName->Format->Head(run, *byName);
    WriteListed(run, *byName);
    FinishOutput(run, *byName);
  }
  for (uint32_t i = 0; i < run.Outputs.Count; ++i) {
    Output& output = run.Outputs.Items[i];
    if (output.Format->Order == OutputOrder::BySource) FinishOutput(run, output);
  }
}

void CloseOutputs(RunState& run) {
  for (uint32_t i = 0; i < run.Outputs.Count; ++i)
    CloseUnfinished(run, run.Outputs.Items[i]);
}
