#include "gtags/filter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gtags/answer.h"
#include "gtags/answers_ahead.h"
#include "gtags/spellings.h"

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

// What the run keeps between its sources: the tree's spellings and sources, the answerer of
// this thread, the answers' output and the paths' input.
struct Filter {
  Spellings Names;
  std::vector<std::string> Sources;
  bool Learned = false;
  Answerer Own;
  std::string Answer;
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
  filter->Out.Platform = &host;
  std::unique_ptr<AnswersAhead> ahead;
  NameText path;
  while (NextPath(*filter, host, path)) {
    // An empty line names no source and takes no answer: Global's plug-in begins with one.
    if (path.View().empty()) continue;
    // The tree's spellings are learned at its first source: Global runs the parser in the
    // tree's top folder, and names the sources from there.
    if (!filter->Learned) {
      if (!LearnSpellings(host, settings.Tree.View(), filter->Names, filter->Sources)) return 1;
      filter->Learned = true;
      StartAnswerer(filter->Own, host, filter->Names);
      const size_t processors = std::min<size_t>(host.ProcessorCount(), 16);
      ahead = StartAnswering(host, filter->Names, filter->Sources, processors > 1 ? processors - 1 : 0);
    }
    TakeAnswer(ahead.get(), filter->Own, path.View(), filter->Answer);
    Put(filter->Out, filter->Answer);
    Put(filter->Out, settings.Terminator.View());
    Flush(filter->Out);
    if (filter->Out.Failed) break;
  }
  StopAnswering(ahead);
  return filter->Out.Failed ? 1 : 0;
}
