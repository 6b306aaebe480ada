// Fuzzes a whole run of the tool on one source: the input bytes become a source file that the
// run driver scans in this process on the test host. The run must end with status 0, print
// exactly the fixed console lines, and write a report whose lines are well formed, sorted by
// folded name and equal to what a plain model of reading and recognizing makes of the bytes;
// and a second run over the same bytes in tags mode, as a source of no language's reader, must
// write the tags file that a plain model of the tag rules makes of them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/lines_model.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "fuzz/tags_model.h"
#include "fuzz/text_model.h"
#include "runtime/entry_heap.h"
#include "runtime/testing/test_host.h"
#include "scanner/decl_list.h"
#include "scanner/run_driver.h"

namespace {

// The source, its report, and how the run shows the source's name.
struct Scratch {
  std::string Source;
  std::string Report;
  std::string Display;
  std::string TagsSource;  // read by the tag rules of a single line
  std::string Tags;
};

const Scratch& TheScratch() {
  static const Scratch scratch = [] {
    Scratch s;
    s.Source = ScratchFile("S.PRG");
    s.Report = ScratchFile("S.FUN");
    s.Display = ModelFold(s.Source);
    s.TagsSource = ScratchFile("S.TXT");
    s.Tags = ScratchFile("tags");
    if (s.Display[0] >= 'a' && s.Display[0] <= 'z')
      s.Display[0] = static_cast<char>(s.Display[0] - 32);
    return s;
  }();
  return scratch;
}

bool GetFile(const std::string& path, std::string& bytes) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  bytes.clear();
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  std::fclose(in);
  return true;
}

// What a failed check shows: the whole console or report, with what was wrong in it.
std::string Shown(const char* what, std::string_view text, const std::string& problem) {
  return std::string(what) + " " + Printable(text) + "\n" + problem;
}

// The text split at CR LF, which must end it; no CR or LF stands anywhere else, since either
// ends a source line before it can become part of a name.
std::vector<std::string> SplitLines(const char* what, std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    FUZZ_CHECK(end != std::string_view::npos, Shown(what, text, "text after the last CR LF"));
    std::string line(text.substr(at, end - at));
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos,
               Shown(what, text, "a line end inside " + Printable(line)));
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

bool IsDecimal(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct ModelEntry {
  std::string Name;
  uint32_t Line;
  char Kind;
};

void CheckConsole(const std::string& console, size_t lineCount, size_t found) {
  const auto fail = [&](const std::string& problem) { return Shown("console", console, problem); };
  const std::vector<std::string> lines = SplitLines("console", console);
  FUZZ_CHECK(lines.size() == 5, fail("not five lines"));
  FUZZ_CHECK(lines[0] == " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder ",
             fail("the banner"));

  // The capacity figure, right-aligned in six columns or longer.
  const std::string_view tail = " functions can be processed with current memory supply.";
  const std::string& capacity = lines[1];
  FUZZ_CHECK(capacity.size() >= tail.size() + 6 &&
                 capacity.compare(capacity.size() - tail.size(), tail.size(), tail) == 0,
             fail("the capacity line"));
  const std::string field = capacity.substr(0, capacity.size() - tail.size());
  const size_t digits = field.find_first_not_of(' ');
  FUZZ_CHECK(digits != std::string::npos && IsDecimal(field.substr(digits)),
             fail("the capacity figure"));

  // The numbers are unpadded, so each line is known whole.
  FUZZ_CHECK(lines[2] == "* * * Processing file -> " + TheScratch().Display +
                             "   Lines Parsed = " + std::to_string(lineCount),
             fail("the progress line; the model reads " + std::to_string(lineCount) + " lines"));
  FUZZ_CHECK(lines[3] == "Total Lines Parsed = " + std::to_string(lineCount),
             fail("the line total; the model reads " + std::to_string(lineCount) + " lines"));
  FUZZ_CHECK(lines[4] == "Functions/Procedures found = " + std::to_string(found),
             fail("the count; the model finds " + std::to_string(found)));
}

void CheckReport(const std::string& report, const std::vector<ModelEntry>& expected) {
  const auto fail = [&](const std::string& problem) { return Shown("report", report, problem); };
  const std::vector<std::string> lines = SplitLines("report", report);
  FUZZ_CHECK(lines.size() == 2 + expected.size(),
             fail("the model has " + std::to_string(expected.size()) + " entries"));
  FUZZ_CHECK(lines[0] == "  ***** Function/Procedure XREF *****", fail("the title"));
  FUZZ_CHECK(lines[1] == " ", fail("the second heading line"));

  // Each entry line: the name padded to 20, the file name (longer than 12 here, so never padded),
  // the line number right-aligned in 5 or wider, the kind letter; two spaces between columns.
  const std::string columns = "  " + TheScratch().Display + "  ";
  const size_t numberAt = 20 + columns.size();
  std::string previous;
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[2 + i];
    const auto where = [&](const std::string& problem) {
      return fail("entry line " + Printable(line) + ": " + problem);
    };
    FUZZ_CHECK(line.size() >= numberAt + 5 + 2 + 1, where("too short"));
    const std::string name = line.substr(0, line.find_last_not_of(' ', 19) + 1);
    FUZZ_CHECK(name.find_first_of(" (;:") == std::string::npos, where("a delimiter in the name"));
    FUZZ_CHECK(line.compare(20, columns.size(), columns) == 0, where("the file column"));
    const std::string number = line.substr(numberAt, line.size() - 3 - numberAt);
    const size_t digits = number.find_first_not_of(' ');
    FUZZ_CHECK(
        number.size() >= 5 && digits != std::string::npos && IsDecimal(number.substr(digits)),
        where("the line number column"));
    FUZZ_CHECK(line.compare(line.size() - 3, 2, "  ") == 0, where("the kind column"));
    const char kind = line.back();
    FUZZ_CHECK(kind == 'F' || kind == 'P', where("the kind letter"));
    FUZZ_CHECK(!ModelLess(ModelFold(name), ModelFold(previous)),
               where("sorts before " + Printable(previous)));
    previous = name;

    const ModelEntry& want = expected[i];
    FUZZ_CHECK(name == want.Name && number.substr(digits) == std::to_string(want.Line) &&
                   kind == want.Kind,
               where("the model has " + Printable(want.Name) + " at line " +
                     std::to_string(want.Line) + " kind " + std::string(1, want.Kind)));
  }
}

// A run of the tool in this process: its exit status and console.
int RunOnce(RunState* run, const std::string& source, size_t size, std::string& console,
            const std::string* tags) {
  ::new (run) RunState();
  if (tags != nullptr) run->Settings.Tags.CutFrom(*tags);
  int status = -1;
  TestHost host;
  // An entry and its share of the index take far less than 256 bytes, and a declaration at
  // least four bytes of the source: the run never runs out of memory.
  host.MemoryCap = HeapReserve + (size / 4 + 16) * 256;
  try {
    const char* const arguments[] = {source.c_str()};
    RunDriver(*run, host, arguments);
  } catch (const ExitCalled& exit) {
    status = exit.Status;
  }
  console = host.Output;
  return status;
}

// The tags file against the model's tags of Lines: pseudo-tags, then a line per tag in the
// order of the file, equal names in the order found.
void CheckTags(const std::string& tags, const std::vector<std::string>& lines) {
  struct Entry {
    ModelTag Tag;
    size_t Line;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < lines.size(); ++i) {
    ModelTag tag = ModelTagOf(lines[i]);
    if (tag.Found) entries.push_back(Entry{tag, i + 1});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return ModelTagLess(a.Tag.Name, b.Tag.Name);
  });
  std::string expected;
  for (const Entry& e : entries)
    expected += e.Tag.Name + "\t" + TheScratch().TagsSource + "\t" + std::to_string(e.Line) +
                ";\"\t" + e.Tag.Kind + "\tline:" + std::to_string(e.Line) +
                (e.Tag.FileScope ? "\tfile:" : "") + "\n";
  std::string got = tags;
  while (got.compare(0, 6, "!_TAG_") == 0) got.erase(0, got.find('\n') + 1);
  FUZZ_CHECK(got == expected, "tags file " + Printable(got) + "\nthe model's " + Printable(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& scratch = TheScratch();
  const std::string source(reinterpret_cast<const char*>(data), size);
  PutScratchFile(scratch.Source, source.data(), source.size());
  std::remove(scratch.Report.c_str());

  // The run's state holds every file buffer inline (some 400 KiB): one block serves every input,
  // made afresh each time as a zero-filled RunState, as the tool's own static one starts.
  static RunState* const run = static_cast<RunState*>(::operator new(sizeof(RunState)));
  std::string console;
  const int status = RunOnce(run, scratch.Source, size, console, nullptr);

  // What the source holds: its lines as read (133 characters kept), and the declarations among
  // them in report order, equal names in the order found.
  const std::vector<std::string> lines = ModelLines(source, 133);
  std::vector<ModelEntry> entries;
  for (size_t i = 0; i < lines.size(); ++i) {
    ModelDecl decl = ModelDeclaration(lines[i]);
    if (decl.Declares)
      entries.push_back(ModelEntry{decl.Name, static_cast<uint32_t>(i + 1), decl.Kind});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const ModelEntry& a, const ModelEntry& b) {
    return ModelLess(ModelFold(a.Name), ModelFold(b.Name));
  });

  FUZZ_CHECK(status == 0, "status " + std::to_string(status) + ", console " + Printable(console));
  CheckConsole(console, lines.size(), entries.size());

  std::string after;
  FUZZ_CHECK(GetFile(scratch.Source, after) && after == source, "the source was changed");
  std::string report;
  FUZZ_CHECK(GetFile(scratch.Report, report), "no report written");
  CheckReport(report, entries);

  // Tags mode: the same bytes by the tag rules, the name of the source as given.
  PutScratchFile(scratch.TagsSource, source.data(), source.size());
  std::remove(scratch.Tags.c_str());
  std::string tagsConsole;
  const int tagsStatus = RunOnce(run, scratch.TagsSource, size, tagsConsole, &scratch.Tags);
  FUZZ_CHECK(tagsStatus == 0, "tags mode: status " + std::to_string(tagsStatus) + ", console " +
                                  Printable(tagsConsole));
  std::string tags;
  FUZZ_CHECK(GetFile(scratch.Tags, tags), "no tags file written");
  CheckTags(tags, lines);
  return 0;
}
