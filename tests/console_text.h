// The console and report texts the end-to-end tests expect, and the one line of the console
// whose figure depends on the machine: the capacity line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view BannerLine =
    " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder \r\n";
// Stands for the capacity line in an expected console text; see MaskCapacity.
inline constexpr std::string_view CapacityMark = "<capacity line>\r\n";
inline constexpr std::string_view ReportHeadings = "  ***** Function/Procedure XREF *****\r\n \r\n";

// The banner and the capacity line, as every run that gets started prints them.
std::string Head();
// How the tool shows a source named Name: lower-cased, its first letter capitalised when it is
// a plain letter. ASCII names only: the tests of code page 437 spell their displays out.
std::string DisplayOf(std::string_view name);
// "* * * Processing file -> " and the display name: the open progress line.
std::string Opening(std::string_view displayName);
// A complete progress line.
std::string Progress(std::string_view displayName, uint64_t lines);
std::string Totals(uint64_t lines, uint64_t found);
std::string Aborted(std::string_view name);  // "Could not open NAME", "Program Aborted"

// Output with its second line replaced by CapacityMark when that line is a well-formed
// capacity line: the figure right-aligned in 6 columns (or wider when it has more digits),
// then the fixed text. Anything else is left as it is, so that a comparison shows it.
std::string MaskCapacity(std::string_view out);

// Bytes quoted, as C escapes, cut short after Limit of them: enough to see where a console
// went wrong.
std::string Shown(std::string_view bytes, size_t limit = 160);
// The figure of the capacity line, when the second line is one.
std::optional<uint64_t> CapacityFigure(std::string_view out);

// The console lines of a run, each with its CR LF (the last one without, when it has none).
std::vector<std::string> SplitLines(const std::string& out);

// A decimal number without sign or leading zeros, and nothing else.
std::optional<uint64_t> DecimalNumber(std::string_view text);
// The two numbers of exactly the two total lines.
std::optional<std::pair<uint64_t, uint64_t>> ParseTotals(std::string_view text);
// Whether Text is exactly "Runtime error NNN at SSSS:OOOO." and CR LF, with Number as NNN and
// upper-case hexadecimal digits in the location.
bool IsFailureLine(std::string_view text, std::string_view number);

// A whole report: the two headings, then Lines.
std::string ReportOf(const std::vector<std::string>& lines);
// One report line: the name padded to 20, the file name padded to the file column (12, or the
// widest file name of the run), the line number right-aligned in 5, each two spaces apart, then
// the kind letter.
std::string ReportLine(std::string_view name, std::string_view file, uint64_t line, char kind,
                       size_t fileColumn = 12);
