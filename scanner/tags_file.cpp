#include "scanner/tags_file.h"

#include <cstring>

#include "lang/language.h"
#include "scanner/console.h"
#include "scanner/language_scan.h"
#include "scanner/list_text.h"
#include "scanner/outputs.h"
#include "textutil/decimal.h"

namespace {

// The pseudo-tags, in the order of the file's sort: the kinds of each language as ctags tells
// its own, for the tools that serve an editor from a tags file.
constexpr std::string_view PseudoTags =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t2\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_KIND_DESCRIPTION!C\tf,function\t/Harbour functions written in C/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tc,class\t/classes, objects and interfaces/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\te,enumerator\t/values of an enumeration/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tf,function\t/functions/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tk,constant\t/constants and resource strings/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\to,operator\t/operators/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tp,procedure\t/procedures, constructors and destructors/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tr,property\t/properties/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tt,type\t/records, enumerations and other types/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tu,unit\t/units, programs and libraries/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tv,variable\t/variables and fields/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tc,class\t/classes/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\td,define\t/#define, #command and #translate names/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tf,function\t/functions/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tm,method\t/methods, ACCESS, ASSIGN and MESSAGE/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tp,procedure\t/procedures/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tv,variable\t/DATA, VAR, CLASSDATA and CLASSVAR/\n"
    "!_TAG_PROGRAM_NAME\ttolvarn\t/Clipper, Harbour and Pascal declarations/\n"
    "!_TAG_PROGRAM_VERSION\t1.2\t//\n";

// The longest tag line of the list: its longest name and scope and file name (in bytes), the
// line number twice, the fields and the tabs between them.
constexpr size_t TagRoomFor(size_t file, size_t text) {
  return text + 1 + file + 1 + MaxDecimalDigits + 2 + 1 + 1 + 6 + MaxDecimalDigits + 1 + 9 + 16 +
         1 + 6 + 1 + 6 + 1 + 16;
}
size_t TagRoom(const DeclList& list) { return TagRoomFor(list.LongestFileName, list.LongestText); }
static_assert(TagRoomFor(MaxNameLength, 2 * TagText::MaxPart) <= MaxLineRoom);

char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// A tag's line, its fields in the order ctags writes them.
size_t TagLine(char* out, const Declaration& decl, const SourceRecord& source, const void*) {
  char* p = Put(out, NameOf(decl));
  *p++ = '\t';
  p = Put(p, FileNameOf(source));
  *p++ = '\t';
  const uint64_t line = LineOf(decl);
  p += PutDecimal(p, line);
  p = Put(p, ";\"\t");
  *p++ = decl.Kind;
  p = Put(p, "\tline:");
  p += PutDecimal(p, line);
  const auto language = static_cast<Language>((decl.Flags & LanguageBits) >> LanguageShift);
  if (language != Language::Lines) {
    p = Put(p, "\tlanguage:");
    p = Put(p, LanguageName(language));
  }
  if (const std::string_view scope = ClassOf(decl); !scope.empty()) {
    p = Put(p, (decl.Flags & EnumScope) != 0 ? "\tenum:" : "\tclass:");
    p = Put(p, scope);
  }
  if ((decl.Flags & FileScope) != 0) p = Put(p, "\tfile:");
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

// The pseudo-tags; Windows' names are written in UTF-8, which the file says first for editors
// to read them so.
void TagsHead(RunState& run, Output& output) {
  Runtime& rt = run.Rt;
  if (output.Folders.Windows) WriteText(rt, output.File, "!_TAG_FILE_ENCODING\tutf-8\t//\n");
  WriteText(rt, output.File, PseudoTags);
  EndWrite(rt, output.File);
  CheckResult(rt, CheckSite::TagsPseudoTags);
}

// Whether Line (without its line end) is a tag: a name, a file and an address, a TAB after
// each of the first two; the address a line number or a search pattern, then, in the extended
// format, ;" and the fields, each after a TAB.
bool IsTagLine(std::string_view line) {
  const size_t name = line.find('\t');
  if (name == 0 || name == std::string_view::npos) return false;
  const size_t file = line.find('\t', name + 1);
  if (file == std::string_view::npos || file == name + 1) return false;
  std::string_view rest = line.substr(file + 1);
  if (rest.empty()) return false;
  size_t at = 0;
  if (rest[0] >= '0' && rest[0] <= '9') {
    while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9') ++at;
  } else if (rest[0] == '/' || rest[0] == '?') {
    // A pattern ends at the next delimiter that no backslash escapes; it may hold TABs.
    const char delimiter = rest[0];
    for (at = 1; at < rest.size() && rest[at] != delimiter; ++at)
      if (rest[at] == '\\') ++at;
    if (at >= rest.size()) return false;
    ++at;
  } else {
    return false;
  }
  rest = rest.substr(at);
  if (rest.empty()) return true;
  if (rest.substr(0, 2) != ";\"") return false;
  rest = rest.substr(2);
  while (!rest.empty()) {
    if (rest[0] != '\t' || rest.size() == 1 || rest[1] == '\t') return false;
    const size_t next = rest.find('\t', 1);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  }
  return true;
}

}  // namespace

bool IsTagsFileStart(std::string_view start, bool whole) {
  if (start.empty()) return true;
  if (start.find('\0') != std::string_view::npos) return false;
  if (start.substr(0, 6) == "!_TAG_") return true;
  size_t lines = 0;
  while (!start.empty()) {
    const size_t end = start.find('\n');
    // The last line of a start that is not the whole file may be cut: it is not judged.
    if (end == std::string_view::npos && !whole) break;
    std::string_view line = start.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsTagLine(line)) return false;
    ++lines;
    start = end == std::string_view::npos ? std::string_view() : start.substr(end + 1);
  }
  return lines > 0;
}

bool CanNameInTags(std::string_view name) {
  return !name.empty() && name.find_first_of("\t\r\n") == std::string_view::npos;
}

const OutputFormat TagsFormat = [] {
  OutputFormat format;
  format.Label = "Tags file ";
  format.IsOfKind = IsTagsFileStart;
  format.NotOfKind = ConsoleText::IsNoTagsFile;
  format.TagRules = true;
  format.PassesUnopened = true;
  format.NamesSources = true;
  format.Head = TagsHead;
  format.Order = OutputOrder::ByName;
  format.Fold = &AsciiCapitalCodes;
  format.Line = LineFormat{TagLine, TagRoom};
  format.LinesSite = CheckSite::TagsLines;
  return format;
}();
