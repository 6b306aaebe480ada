#include "gtags/spellings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/source_reader.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"
#include "scanner/tree_walk.h"

namespace {

// Folds the ASCII letters of Name to capitals into Out (room for MaxName bytes).
std::string_view Capitals(std::string_view name, char* out) {
  const size_t size = std::min(name.size(), MaxName);
  for (size_t i = 0; i < size; ++i) {
    const char c = name[i];
    out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return std::string_view(out, size);
}

// One thread's share of the tree: the sources it takes in turn, read with a reader and a file
// of its own.
struct Learner {
  Host* Platform = nullptr;
  const std::vector<std::string>* Names = nullptr;
  std::atomic<size_t>* Next = nullptr;
  std::atomic<bool>* Gone = nullptr;  // nobody reads the answers any more
  bool Watches = false;               // this learner looks for that, now and then
  Runtime Rt;
  TextFile Source;
  SourceReader Reader;
  Spellings Counts;
  HostThread Thread;
};

void OnTag(void* context, const Found& tag) {
  CountDeclaration(*static_cast<Spellings*>(context), tag.Name);
}

void CountSource(Learner& learner, const std::string& name) {
  const Language language = LanguageOfName(name, learner.Platform->WindowsNames());
  if (language == Language::Lines) return;
  Runtime& rt = learner.Rt;
  OpenForReading(rt, learner.Source, name);
  if (TakeResult(rt) != 0) return;
  ReaderSink sink;
  sink.Tag = OnTag;
  sink.Context = &learner.Counts;
  StartReading(learner.Reader, language, sink);
  bool first = true;
  for (const char* data = nullptr;;) {
    size_t size = 0;
    if (!TakeBlock(rt, learner.Source, data, size)) break;
    // A file the answers leave out as no text (a NUL byte in its start) declares nothing
    // either: its names would respell references into names Global has no definition of.
    if (first && std::memchr(data, '\0', size) != nullptr) break;
    first = false;
    ReadBlock(learner.Reader, data, size);
  }
  EndReading(learner.Reader);
  TakeResult(rt);
  CloseFile(rt, learner.Source);
  TakeResult(rt);
}

void Learn(void* context) {
  Learner& learner = *static_cast<Learner*>(context);
  for (size_t counted = 0;; ++counted) {
    const size_t at = learner.Next->fetch_add(1, std::memory_order_relaxed);
    if (at >= learner.Names->size() || learner.Gone->load(std::memory_order_relaxed)) return;
    // A large tree takes seconds: Global killed meanwhile must not leave the parser reading on.
    if (learner.Watches && counted % 8 == 0 &&
        learner.Platform->ReaderGone(Host::StandardOutputHandle)) {
      learner.Gone->store(true, std::memory_order_relaxed);
      return;
    }
    CountSource(learner, (*learner.Names)[at]);
  }
}

}  // namespace

void CountDeclaration(Spellings& spellings, std::string_view name) {
  if (!name.empty()) ++SlotOf(spellings.Declared, name).Count;
}

void AddCounts(Spellings& into, const Spellings& from) {
  for (const NameTable::Slot& slot : from.Declared.Slots)
    if (slot.Length != 0) SlotOf(into.Declared, NameOf(from.Declared, slot)).Count += slot.Count;
}

void SettleSpellings(Spellings& spellings) {
  char capitals[MaxName];
  const NameTable& declared = spellings.Declared;
  for (size_t i = 0; i < declared.Slots.size(); ++i) {
    const NameTable::Slot& slot = declared.Slots[i];
    if (slot.Length == 0) continue;
    const std::string_view name = NameOf(declared, slot);
    NameTable::Slot& folded = SlotOf(spellings.Folded, Capitals(name, capitals));
    const bool first = folded.Count == 0;
    const NameTable::Slot& best = declared.Slots[folded.Value];
    if (first || slot.Count > best.Count ||
        (slot.Count == best.Count && name < NameOf(declared, best))) {
      folded.Value = static_cast<uint32_t>(i);
      folded.Count = 1;
    }
  }
}

std::string_view SpellingOf(const Spellings& spellings, std::string_view name) {
  char capitals[MaxName];
  if (name.size() > MaxName) return name;
  const NameTable::Slot* folded = FindName(spellings.Folded, Capitals(name, capitals));
  if (folded == nullptr) return name;
  return NameOf(spellings.Declared, spellings.Declared.Slots[folded->Value]);
}

bool LearnSpellings(Host& host, std::string_view folder, Spellings& spellings,
                    std::vector<std::string>& names) {
  names.clear();
  {
    auto walk = std::make_unique<TreeWalk>();
    // Global asks for the sources in the order its own walk meets them, which is the order
    // the answers are made ahead in.
    walk->AsListed = true;
    if (!StartTree(*walk, host, folder)) return true;
    NameText name;
    EntryKind kind;
    while (NextInTree(*walk, host, name, kind)) names.emplace_back(name.View());
  }
  if (host.ReaderGone(Host::StandardOutputHandle)) return false;
  std::atomic<size_t> next{0};
  std::atomic<bool> gone{false};
  const size_t count = std::max<size_t>(1, std::min<size_t>(host.ProcessorCount(), 16));
  std::vector<std::unique_ptr<Learner>> learners;
  for (size_t i = 0; i < count; ++i) {
    learners.push_back(std::make_unique<Learner>());
    Learner& learner = *learners.back();
    learner.Platform = &host;
    learner.Names = &names;
    learner.Next = &next;
    learner.Gone = &gone;
    learner.Watches = i == 0;
    learner.Rt.Platform = &host;
  }
  // The first learner is this thread; a thread that cannot be started leaves its share to
  // the others.
  std::vector<bool> started(count, false);
  for (size_t i = 1; i < count; ++i)
    started[i] = host.StartThread(Learn, learners[i].get(), learners[i]->Thread);
  Learn(learners[0].get());
  for (size_t i = 1; i < count; ++i)
    if (started[i]) host.JoinThread(learners[i]->Thread);
  if (gone.load()) return false;
  for (const auto& learner : learners) AddCounts(spellings, learner->Counts);
  SettleSpellings(spellings);
  return true;
}
