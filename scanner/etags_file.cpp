#include "scanner/etags_file.h"

#include <cstring>

#include "lang/line_track.h"
#include "scanner/console.h"
#include "textutil/decimal.h"

namespace {

constexpr char FormFeed = '\f';
constexpr char Delete = '\x7f';   // ends a tag's text
constexpr char StartOfHeading = '\x01';  // ends its name

char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

size_t SectionHead(char* out, std::string_view file, uint64_t size) {
  char* p = out;
  *p++ = FormFeed;
  *p++ = '\n';
  p = Put(p, file);
  *p++ = ',';
  p += PutDecimal(p, size);
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

// TEXT is what Emacs looks for at the start of a line near the offset: the head of the tag's
// line, up to a DEL or SOH in it, which would end the text or the name early.
size_t EntryLine(char* out, const Declaration& tag) {
  std::string_view text = HeadOf(tag);
  text = text.substr(0, text.find_first_of("\x7f\x01"));
  char* p = Put(out, text);
  *p++ = Delete;
  p = Put(p, NameOf(tag));
  *p++ = StartOfHeading;
  p += PutDecimal(p, LineOf(tag));
  *p++ = ',';
  // No offset where the line's number alone is to tell Emacs where the line is.
  if (const uint64_t offset = FarLineStart(tag); offset != NoLineStart) p += PutDecimal(p, offset);
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

// A tag's text of the longest head, its longest name, the two numbers and the marks between.
constexpr size_t EntryRoom = MaxHead + 1 + 65535 + 1 + MaxDecimalDigits + 1 + MaxDecimalDigits + 1;

}  // namespace

const OutputFormat EtagsFormat = [] {
  OutputFormat format;
  format.Label = "Tags file ";
  format.IsOfKind = IsEtagsFileStart;
  format.NotOfKind = ConsoleText::IsNoTagsFile;
  format.TagRules = true;
  format.PassesUnopened = true;
  format.NamesSources = true;
  format.Order = OutputOrder::BySource;
  format.SectionHead = SectionHead;
  format.EntryLine = EntryLine;
  format.EntryRoom = EntryRoom;
  format.LinesSite = CheckSite::EtagsSections;
  return format;
}();

bool IsEtagsFileStart(std::string_view start, bool whole) {
  if (start.empty()) return true;
  if (start.size() < 2 || start[0] != FormFeed || start[1] != '\n') return false;
  const std::string_view rest = start.substr(2);
  const size_t end = rest.find('\n');
  if (end == std::string_view::npos) return !whole && rest.size() == start.size() - 2;
  // "FILE,SIZE", or "FILE,include" for a TAGS file that includes another.
  const std::string_view head = rest.substr(0, end);
  const size_t comma = head.rfind(',');
  if (comma == 0 || comma == std::string_view::npos) return false;
  const std::string_view size = head.substr(comma + 1);
  if (size == "include") return true;
  if (size.empty()) return false;
  for (char c : size)
    if (c < '0' || c > '9') return false;
  return true;
}
