#include "scanner/report.h"

#include <algorithm>
#include <cstring>

#include "scanner/console.h"
#include "scanner/list_text.h"
#include "scanner/output_format.h"
#include "scanner/outputs.h"
#include "textutil/decimal.h"
#include "textutil/text_routines.h"

namespace {

// The room of the longest report line and its CR LF: the name in 20, the file name padded to
// the file column (its bytes, and at most the column's width in spaces: a name of UTF-8 takes
// more bytes than columns), a line number of up to 20 digits, the kind letter, two spaces
// between each.
size_t LineRoomFor(const DeclList& list) {
  const size_t column = list.WidestFileName > 12 ? list.WidestFileName : 12;
  return 20 + 2 + list.LongestFileName + column + 2 + 20 + 2 + 1 + 2;
}
static_assert(20 + 2 + 2 * MaxNameLength + 2 + 20 + 2 + 1 + 2 <= MaxLineRoom);

// One report line into Out: the name padded to 20, the file name padded to the file column (as
// wide as the run's widest file name, 12 at least, so that the line numbers and kinds of every
// row line up), the line number right-aligned in 5 (a longer one written whole), two spaces
// apart, the kind letter and CR LF. Returns its length.
size_t ReportLine(char* out, const Declaration& entry, const SourceRecord& source,
                  const void* context) {
  const DeclList& list = *static_cast<const DeclList*>(context);
  const size_t column = list.WidestFileName > 12 ? list.WidestFileName : 12;
  char* p = out;
  std::memcpy(p, entry.Name.Chars, entry.Name.Length);
  std::memset(p + entry.Name.Length, ' ', 20 - entry.Name.Length + 2);
  p += 22;
  const std::string_view fileName = FileNameOf(source);
  std::memcpy(p, fileName.data(), fileName.size());
  p += fileName.size();
  const size_t width = list.Utf8Widths && !IsAscii(fileName) ? NameWidth(fileName, true)
                                                              : fileName.size();
  if (width < column) {
    std::memset(p, ' ', column - width);
    p += column - width;
  }
  char digits[MaxDecimalDigits];
  const size_t n = PutDecimal(digits, LineOf(entry));
  std::memset(p, ' ', 2 + (n < 5 ? 5 - n : 0));
  p += 2 + (n < 5 ? 5 - n : 0);
  std::memcpy(p, digits, n);
  p += n;
  p[0] = ' ';
  p[1] = ' ';
  p[2] = entry.Kind;
  p[3] = '\r';
  p[4] = '\n';
  return static_cast<size_t>(p + 5 - out);
}

// The title and a line of one space, each a statement of its own.
void ReportHead(RunState& run, Output& output) {
  Runtime& rt = run.Rt;
  WriteText(rt, output.File, "  ***** Function/Procedure XREF *****");
  EndLine(rt, output.File);
  CheckResult(rt, CheckSite::ReportTitle);
  WriteChar(rt, output.File, ' ', 0);
  EndLine(rt, output.File);
  CheckResult(rt, CheckSite::ReportSpaceLine);
}

}  // namespace

const OutputFormat ReportFormat = [] {
  OutputFormat format;
  format.Label = "Report file ";
  format.Head = ReportHead;
  format.Order = OutputOrder::ByName;
  format.Fold = &FoldedCodes;
  format.Line = LineFormat{ReportLine, LineRoomFor};
  format.LinesSite = CheckSite::ReportLines;
  return format;
}();
