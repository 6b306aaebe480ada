// The expected console and report texts of the end-to-end tests.
#include "tests/console_text.h"
#include "tests/run_tool.h"

#include <cstdio>

namespace {

// Text already as wide as the column comes back whole, never cut. The size test also keeps the
// unsigned subtraction from wrapping round to a huge count.
std::string PadRight(std::string_view text, size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string PadLeft(std::string_view text, size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.insert(0, width - padded.size(), ' ');
  return padded;
}

// The span of the second line, its CR LF included, or nothing when there is none.
std::optional<std::pair<size_t, size_t>> SecondLine(std::string_view out) {
  size_t first = out.find("\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  size_t start = first + 2;
  size_t end = out.find("\r\n", start);
  // A second line that lacks its CR LF counts as no second line, so output cut off there is never
  // taken for a complete line.
  if (end == std::string_view::npos) return std::nullopt;
  return std::make_pair(start, end + 2);
}

}  // namespace

std::optional<uint64_t> DecimalNumber(std::string_view text) {
  // Any 19 digits fit in 64 bits, so the loop below cannot overflow; 20 digits are refused even
  // where the value would fit. "0" passes, "007" does not.
  if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

std::optional<std::pair<uint64_t, uint64_t>> ParseTotals(std::string_view text) {
  static constexpr std::string_view Lines = "Total Lines Parsed = ";
  static constexpr std::string_view Found = "\r\nFunctions/Procedures found = ";
  size_t found = text.find(Found);
  // The size test comes first because the last substr needs at least two characters. Once all
  // tests pass, the subtractions below cannot wrap: Found begins with CR LF, which Lines does not
  // contain, and ends in a space, so it overlaps neither the prefix nor the closing CR LF.
  if (text.size() < Lines.size() + Found.size() + 2 || text.substr(0, Lines.size()) != Lines ||
      found == std::string_view::npos ||
      text.substr(text.size() - 2) != "\r\n")
    return std::nullopt;
  auto lines = DecimalNumber(text.substr(Lines.size(), found - Lines.size()));
  size_t at = found + Found.size();
  // Anything extra between the second number and the final CR LF, such as a third line, lands in
  // this piece and DecimalNumber refuses it.
  auto decls = DecimalNumber(text.substr(at, text.size() - 2 - at));
  if (!lines || !decls) return std::nullopt;
  return std::make_pair(*lines, *decls);
}

bool IsFailureLine(std::string_view text, std::string_view number) {
  std::string prefix = "Runtime error " + std::string(number) + " at ";
  // The 12 are the nine characters of the location, four digits, a colon and four digits, plus the
  // full stop and CR LF. With the length fixed here, the indexing below stays in range.
  if (text.size() != prefix.size() + 12 || text.substr(0, prefix.size()) != prefix) return false;
  std::string_view location = text.substr(prefix.size());
  for (size_t i = 0; i < 9; ++i) {
    char c = location[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return location.substr(9) == ".\r\n";
}

std::string Head() { return std::string(BannerLine) + std::string(CapacityMark); }

std::string DisplayOf(std::string_view name) {
  std::string display(name);
  for (char& c : display)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // Runs after the lower-casing, so "A.PRG" becomes "a.prg" and then "A.prg". A name that starts
  // with a digit or a byte above 127 keeps that first byte.
  if (!display.empty() && display[0] >= 'a' && display[0] <= 'z')
    display[0] = static_cast<char>(display[0] - 32);
  return display;
}

std::string Opening(std::string_view displayName) {
  return "* * * Processing file -> " + std::string(displayName);
}

std::string Progress(std::string_view displayName, uint64_t lines) {
  return Opening(displayName) + "   Lines Parsed = " + std::to_string(lines) + "\r\n";
}

std::string Totals(uint64_t lines, uint64_t found) {
  return "Total Lines Parsed = " + std::to_string(lines) + "\r\nFunctions/Procedures found = " +
         std::to_string(found) + "\r\n";
}

std::string Aborted(std::string_view name) {
  return "Could not open " + std::string(name) + "\r\nProgram Aborted\r\n";
}

std::optional<uint64_t> CapacityFigure(std::string_view out) {
  static constexpr std::string_view Text =
      " functions can be processed with current memory supply.\r\n";
  auto span = SecondLine(out);
  if (!span) return std::nullopt;
  std::string_view line = out.substr(span->first, span->second - span->first);
  if (line.size() < 6 + Text.size() || line.substr(line.size() - Text.size()) != Text)
    return std::nullopt;
  // Six columns: leading spaces and at least one digit, or more digits and no space.
  std::string_view field = line.substr(0, line.size() - Text.size());
  size_t spaces = field.find_first_not_of(' ');
  // With Text removed, "   123" and "1234567" pass, while " 1234567" fails because a padded figure
  // must fill exactly six columns. A space after the first digit is left for DecimalNumber to
  // refuse.
  if (spaces == std::string_view::npos || (spaces > 0 && field.size() != 6)) return std::nullopt;
  return DecimalNumber(field.substr(spaces));
}

std::string MaskCapacity(std::string_view out) {
  std::string masked(out);
  if (!CapacityFigure(out)) return masked;
  // Safe to dereference without a test, since CapacityFigure gave a figure only after finding this
  // same span.
  auto span = SecondLine(out);
  masked.replace(span->first, span->second - span->first, CapacityMark);
  return masked;
}

std::string ReportOf(const std::vector<std::string>& lines) {
  std::string report(ReportHeadings);
  // Nothing is put between the lines, so each must bring its own CR LF, as those from ReportLine
  // do.
  for (const std::string& line : lines) report += line;
  return report;
}

// How many characters a file's name shows as: on Linux a name that is UTF-8 shows its
// characters, any other its bytes; Windows names are bytes of the OEM code page.
size_t ShownWidth(std::string_view name) {
  if (ToolIsWindows()) return name.size();
  size_t width = 0;
  // The header counts one character per pass while the body moves i by that character's bytes.
  for (size_t i = 0; i < name.size(); ++width) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t size = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                        : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    // One malformed or truncated sequence makes the whole name count as bytes, not just the part
    // from there on.
    if (size == 0 || i + size > name.size()) return name.size();
    for (size_t k = 1; k < size; ++k)
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return name.size();
    i += size;
  }
  return width;
}

std::string ReportLine(std::string_view name, std::string_view file, uint64_t line, char kind,
                       size_t fileColumn) {
  const size_t width = ShownWidth(file);
  // PadRight would count bytes. A name of C3 A9 and ".prg" has six bytes but shows as five
  // characters, so on Linux it gets seven spaces in a column of 12.
  const std::string padding(width < fileColumn ? fileColumn - width : 0, ' ');
  return PadRight(name, 20) + "  " + std::string(file) + padding + "  " +
         PadLeft(std::to_string(line), 5) + "  " + std::string(1, kind) + "\r\n";
}

std::vector<std::string> SplitLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find("\r\n", start);
    // A lone LF does not end a line. The end always lies beyond start, so the loop finishes, and
    // empty output gives no lines.
    end = end == std::string::npos ? out.size() : end + 2;
    lines.push_back(out.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string Shown(std::string_view bytes, size_t limit) {
  std::string shown = "\"";
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // Unsigned, so that byte E9 prints as \xE9 and is not sign-extended where char is signed.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  // The limit counts input bytes, not the longer escaped text, and the dots stand outside the
  // quotes so they cannot be mistaken for content.
  return shown + (bytes.size() > limit ? "\"..." : "\"");
}
