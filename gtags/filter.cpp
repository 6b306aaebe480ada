#include "gtags/filter.h"

#include <cstring>
#include <memory>

#include "gtags/spellings.h"
#include "lang/source_reader.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"
#include "textutil/decimal.h"

namespace {

// The answers go out in large blocks, and whole at each terminator, which Global waits for.
struct Output {
  static constexpr size_t Room = size_t{1} << 20;
  Host* Platform = nullptr;
  bool Failed = false;
  size_t Length = 0;
  char Buffer[Room];
};

void Flush(Output& out) {
  if (out.Length == 0 || out.Failed) return;
  size_t written = 0;
  if (out.Platform->Write(Host::StandardOutputHandle, out.Buffer, out.Length, written) != 0 ||
      written != out.Length)
    out.Failed = true;
  out.Length = 0;
}

void Put(Output& out, std::string_view text) {
  while (!text.empty()) {
    if (out.Length == Output::Room) Flush(out);
    if (out.Failed) return;
    const size_t n = std::min(text.size(), Output::Room - out.Length);
    std::memcpy(out.Buffer + out.Length, text.data(), n);
    out.Length += n;
    text.remove_prefix(n);
  }
}

// The answer for one source: its path as Global gave it, where the lines go, and how the tree
// spells the names it declares.
struct Answer {
  Output* Out;
  std::string_view Path;
  const Spellings* Names;
};

// "D NAME LINE PATH IMAGE": the image is the line's head, which Global shows only where it
// keeps no source to read the line from. A reference is named as the name's definitions are
// spelled.
void PutLine(Answer& answer, char role, const Found& found) {
  Output& out = *answer.Out;
  char number[MaxDecimalDigits];
  const char head[2] = {role, ' '};
  Put(out, std::string_view(head, 2));
  Put(out, role == 'R' ? SpellingOf(*answer.Names, found.Name) : found.Name);
  Put(out, " ");
  Put(out, std::string_view(number, PutDecimal(number, found.Line)));
  Put(out, " ");
  Put(out, answer.Path);
  Put(out, " ");
  Put(out, found.Head);
  Put(out, "\n");
}

void OnTag(void* context, const Found& tag) { PutLine(*static_cast<Answer*>(context), 'D', tag); }
void OnReference(void* context, const Found& reference) {
  PutLine(*static_cast<Answer*>(context), 'R', reference);
}

// What the run keeps between its sources: the runtime its files are read through, the file,
// the reader, the answers' output and the paths' input.
struct Filter {
  Runtime Rt;
  TextFile Source;
  SourceReader Reader;
  Spellings Names;
  bool Learned = false;
  Output Out;
  char Input[65536];
  size_t InputStart = 0;
  size_t InputEnd = 0;
};

// The next path of the standard input, without its line end; false at its end.
bool NextPath(Filter& filter, Host& host, NameText& path) {
  path.Clear();
  for (;;) {
    const char* start = filter.Input + filter.InputStart;
    const size_t available = filter.InputEnd - filter.InputStart;
    if (const void* end = std::memchr(start, '\n', available)) {
      size_t length = static_cast<size_t>(static_cast<const char*>(end) - start);
      filter.InputStart += length + 1;
      if (length > 0 && start[length - 1] == '\r') --length;
      path.CutFrom(std::string_view(start, length));
      return true;
    }
    // Keep what is there, and read more behind it.
    std::memmove(filter.Input, start, available);
    filter.InputStart = 0;
    filter.InputEnd = available;
    if (filter.InputEnd == sizeof filter.Input) {  // no path is that long: take it whole
      path.CutFrom(std::string_view(filter.Input, filter.InputEnd));
      filter.InputEnd = 0;
      return true;
    }
    size_t got = 0;
    if (host.Read(Host::StandardInputHandle, filter.Input + filter.InputEnd,
                  sizeof filter.Input - filter.InputEnd, got) != 0 ||
        got == 0) {
      // A last path without its line end is a path all the same.
      if (filter.InputEnd == 0) return false;
      path.CutFrom(std::string_view(filter.Input, filter.InputEnd));
      filter.InputEnd = 0;
      return true;
    }
    filter.InputEnd += got;
  }
}

// The answer for one source, its terminator not yet.
void AnswerFor(Filter& filter, Host& host, std::string_view path) {
  const Language language = LanguageOfName(path, host.WindowsNames());
  if (language == Language::Lines) return;
  Runtime& rt = filter.Rt;
  OpenForReading(rt, filter.Source, path);
  if (TakeResult(rt) != 0) return;
  Answer answer{&filter.Out, path, &filter.Names};
  ReaderSink sink;
  sink.Tag = OnTag;
  sink.Reference = OnReference;
  sink.Context = &answer;
  StartReading(filter.Reader, language, sink);
  bool first = true;
  for (const char* data = nullptr;;) {
    size_t size = 0;
    if (!TakeBlock(rt, filter.Source, data, size)) break;
    // A file that holds a NUL byte in its start is no source text: it has nothing to say.
    if (first && std::memchr(data, '\0', size) != nullptr) break;
    first = false;
    ReadBlock(filter.Reader, data, size);
  }
  EndReading(filter.Reader);
  TakeResult(rt);
  CloseFile(rt, filter.Source);
  TakeResult(rt);
}

}  // namespace

FilterSettings SettingsOf(int argc, const char* const* argv) {
  FilterSettings settings;
  constexpr std::string_view Option = "--filter-terminator=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.substr(0, Option.size()) == Option)
      settings.Terminator.CutFrom(argument.substr(Option.size()));
  }
  return settings;
}

int RunFilter(Host& host, const FilterSettings& settings) {
  // Large: it holds a file's buffer, a reader and the output's; one for the whole run.
  auto filter = std::make_unique<Filter>();
  filter->Rt.Platform = &host;
  filter->Out.Platform = &host;
  NameText path;
  while (NextPath(*filter, host, path)) {
    // An empty line names no source and takes no answer: Global's plug-in begins with one.
    if (path.View().empty()) continue;
    // The tree's spellings are learned at its first source: Global runs the parser in the
    // tree's top folder, and names the sources from there.
    if (!filter->Learned) {
      LearnSpellings(host, settings.Tree.View(), filter->Names);
      filter->Learned = true;
    }
    AnswerFor(*filter, host, path.View());
    Put(filter->Out, settings.Terminator.View());
    Flush(filter->Out);
    if (filter->Out.Failed) return 1;
  }
  return 0;
}
