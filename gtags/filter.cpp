#include "gtags/filter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

// A definition of the source being answered, kept until its line can be read whole.
struct Definition {
  size_t NameAt = 0;  // in the filter's DefinitionNames
  size_t NameSize = 0;
  uint64_t Line = 0;
  uint64_t LineStart = 0;
};

// What the run keeps between its sources: the runtime its files are read through, the file,
// the reader, the tree's spellings, the definitions of the source at hand, the answers' output
// and the paths' input.
struct Filter {
  Runtime Rt;
  TextFile Source;
  SourceReader Reader;
  Spellings Names;
  bool Learned = false;
  std::string_view Path;  // the source being answered, as Global named it
  bool Respell = false;   // its language ignores letter case
  std::vector<Definition> Definitions;
  std::vector<char> DefinitionNames;
  Output Out;
  char Input[65536];
  size_t InputStart = 0;
  size_t InputEnd = 0;
};

// The most of a definition's line that Global is given to show.
constexpr size_t MaxImage = 4096;

void PutNumber(Output& out, uint64_t number) {
  char digits[MaxDecimalDigits];
  Put(out, std::string_view(digits, PutDecimal(digits, number)));
}

// "R NAME LINE PATH", in xBase and Pascal the name as the tree spells its definitions: Global
// files a reference by its name and line, and reads the line from the source when it shows it.
void OnReference(void* context, const Found& reference) {
  Filter& filter = *static_cast<Filter*>(context);
  Output& out = filter.Out;
  Put(out, "R ");
  Put(out, filter.Respell ? SpellingOf(filter.Names, reference.Name) : reference.Name);
  Put(out, " ");
  PutNumber(out, reference.Line);
  Put(out, " ");
  Put(out, filter.Path);
  Put(out, "\n");
}

void OnTag(void* context, const Found& tag) {
  Filter& filter = *static_cast<Filter*>(context);
  Definition definition;
  definition.NameAt = filter.DefinitionNames.size();
  definition.NameSize = tag.Name.size();
  definition.Line = tag.Line;
  definition.LineStart = tag.LineStart;
  filter.DefinitionNames.insert(filter.DefinitionNames.end(), tag.Name.begin(), tag.Name.end());
  filter.Definitions.push_back(definition);
}

void PutDefinition(Filter& filter, const Definition& definition, std::string_view line) {
  Output& out = filter.Out;
  Put(out, "D ");
  Put(out, std::string_view(filter.DefinitionNames.data() + definition.NameAt, definition.NameSize));
  Put(out, " ");
  PutNumber(out, definition.Line);
  Put(out, " ");
  Put(out, filter.Path);
  Put(out, " ");
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  Put(out, line);
  Put(out, "\n");
}

// "D NAME LINE PATH IMAGE", IMAGE the definition's whole line (its first MaxImage bytes),
// which Global keeps and shows: the source is read again, from each line's start to its end.
void PutDefinitions(Filter& filter) {
  std::vector<Definition>& definitions = filter.Definitions;
  std::stable_sort(definitions.begin(), definitions.end(),
                   [](const Definition& a, const Definition& b) { return a.LineStart < b.LineStart; });
  Runtime& rt = filter.Rt;
  char image[MaxImage];
  size_t imageSize = 0;
  uint64_t imageStart = UINT64_MAX;  // the start of the line the image holds
  bool imageDone = true;
  size_t next = 0;  // the next definition to answer
  uint64_t at = 0;  // the source's offset of the block's first byte
  OpenForReading(rt, filter.Source, filter.Path);
  const bool opened = TakeResult(rt) == 0;
  for (const char* data = nullptr; opened && next < definitions.size();) {
    size_t size = 0;
    if (!TakeBlock(rt, filter.Source, data, size)) break;
    while (next < definitions.size()) {
      const Definition& definition = definitions[next];
      if (definition.LineStart != imageStart) {
        if (definition.LineStart >= at + size) break;  // its line begins in a later block
        imageStart = definition.LineStart;
        imageSize = 0;
        imageDone = false;
      }
      if (!imageDone) {
        const size_t from = imageStart < at ? 0 : static_cast<size_t>(imageStart - at);
        const char* end = static_cast<const char*>(std::memchr(data + from, '\n', size - from));
        const size_t length = (end == nullptr ? size : static_cast<size_t>(end - data)) - from;
        const size_t taken = std::min(length, MaxImage - imageSize);
        std::memcpy(image + imageSize, data + from, taken);
        imageSize += taken;
        if (end == nullptr && imageSize < MaxImage) break;  // the line goes on in the next block
        imageDone = true;
      }
      PutDefinition(filter, definition, std::string_view(image, imageSize));
      ++next;
    }
    at += size;
  }
  if (opened) {
    CloseFile(rt, filter.Source);
    TakeResult(rt);
  }
  // A source that changed since it was read: what is left of its lines, or nothing.
  for (; next < definitions.size(); ++next)
    PutDefinition(filter, definitions[next],
                  definitions[next].LineStart == imageStart ? std::string_view(image, imageSize)
                                                            : std::string_view());
}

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
  filter.Path = path;
  filter.Respell = language != Language::C;  // C tells letter case apart
  filter.Definitions.clear();
  filter.DefinitionNames.clear();
  ReaderSink sink;
  sink.Tag = OnTag;
  sink.Reference = OnReference;
  sink.Context = &filter;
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
  if (!filter.Definitions.empty()) PutDefinitions(filter);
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
