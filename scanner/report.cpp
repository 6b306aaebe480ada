#include "scanner/report.h"

#include <algorithm>
#include <cstring>

#include "scanner/console.h"
#include "scanner/list_text.h"
#include "scanner/output_file.h"
#include "textutil/text_routines.h"

namespace {

// The room of the longest report line and its CR LF, with file names of up to Widest
// characters: the name in 20, the file name in 12 or more, a line number of up to 20 digits,
// the kind letter, two spaces between each.
size_t LineRoomFor(size_t widest) {
  return 20 + 2 + (widest > 12 ? widest : 12) + 2 + 20 + 2 + 1 + 2;
}
static_assert(20 + 2 + MaxNameLength + 2 + 20 + 2 + 1 + 2 <= MaxLineRoom);

// The file column of a run: as wide as its widest file name, 12 at least, so that the line
// numbers and kinds of every row line up.
struct FileColumn {
  size_t Width = 12;
  bool Utf8 = false;  // a name's width is its characters in UTF-8, not its bytes
};

// One report line into Out: the name padded to 20, the file name padded to the file column,
// the line number right-aligned in 5 (a longer one written whole), two spaces apart, the kind
// letter and CR LF. Returns its length.
size_t ReportLine(char* out, const Declaration& entry, const SourceRecord& source,
                  const void* context) {
  const FileColumn& column = *static_cast<const FileColumn*>(context);
  char* p = out;
  std::memcpy(p, entry.Name.Chars, entry.Name.Length);
  std::memset(p + entry.Name.Length, ' ', 20 - entry.Name.Length + 2);
  p += 22;
  const std::string_view fileName = FileNameOf(source);
  std::memcpy(p, fileName.data(), fileName.size());
  p += fileName.size();
  const size_t width = column.Utf8 && !IsAscii(fileName) ? NameWidth(fileName, true) : fileName.size();
  if (width < column.Width) {
    std::memset(p, ' ', column.Width - width);
    p += column.Width - width;
  }
  char digits[20];
  size_t n = 0;
  for (uint64_t line = LineOf(entry); n == 0 || line != 0; line /= 10)
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + line % 10);
  std::memset(p, ' ', 2 + (n < 5 ? 5 - n : 0));
  p += 2 + (n < 5 ? 5 - n : 0);
  std::memcpy(p, digits + sizeof digits - n, n);
  p += n;
  p[0] = ' ';
  p[1] = ' ';
  p[2] = entry.Kind;
  p[3] = '\r';
  p[4] = '\n';
  return static_cast<size_t>(p + 5 - out);
}


constexpr OutputKind ReportKind{"Report file ", nullptr, {}};

}  // namespace

void FixReportName(RunState& run) {
  // Whole: the name of the source with its extension replaced, however long the source's is,
  // unless the run was given a name for it.
  run.ReportName = run.ReportSetting.Empty() ? ReplaceExtension(run.SourceName, "FUN")
                                             : ReportNameText(run.ReportSetting);
}

void WriteReport(RunState& run) {
  Runtime& rt = run.Rt;
  OpenOutput(run, run.ReportName, ReportKind);
  TextFile& report = run.ReportFile;
  WriteText(rt, report, "  ***** Function/Procedure XREF *****");
  EndLine(rt, report);
  CheckResult(rt, CheckSite::ReportTitle);
  WriteChar(rt, report, ' ', 0);
  EndLine(rt, report);
  CheckResult(rt, CheckSite::ReportSpaceLine);

  const WorkShare share = ShareForReport(run);
  SortEntries(run.List, share);
  FileColumn column;
  column.Utf8 = !rt.Platform->WindowsNames();
  if (run.List.WidestFileName > column.Width) column.Width = run.List.WidestFileName;
  const LineFormat format{ReportLine, LineRoomFor, &column};
  ListText text;
  StartText(text, run.List, run.Order, format, share, report.Interactive);
  // One statement for each piece of text, whichever way it was made: a disk file takes the
  // same bytes in the same blocks either way, so a failure leaves the same file behind and
  // is met at this same check.
  for (std::string_view piece; NextPiece(text, piece);) {
    WriteText(rt, report, piece);
    EndWrite(rt, report);
    CheckResult(rt, CheckSite::ReportLines);
  }
  FinishOutput(run);
}
