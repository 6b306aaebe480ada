// InsertEntry at scale: random declared names (about 2% repeated in another letter case)
// linked into the list one by one, as a run over a large codebase does.
#include <benchmark/benchmark.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "scanner/decl_list.h"

namespace {

// Builds a repeatable set of names from a fixed seed, then times linking one entry per name into
// an empty list, at 65,536 and 1,048,576 names. Each pass starts a new list over the same entry
// and node arrays, and that setup is kept off the clock.
std::vector<std::string> RandomNames(size_t count) {
  static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char Rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::mt19937_64 random(42);
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The test on i comes first because random() % i would divide by zero while there is no
    // earlier name to repeat.
    if (i > 0 && random() % 50 == 0) {
      std::string again = names[random() % i];
      for (char& c : again) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
      names.push_back(again);
      continue;
    }
    std::string name(1, Letters[random() % 52]);
    size_t length = 3 + random() % 15;
    for (size_t k = 0; k < length; ++k) name += Rest[random() % 63];
    names.push_back(name);
  }
  return names;
}

void BM_InsertEntry(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::vector<std::string> names = RandomNames(count);
  std::vector<DeclEntry> entries(count);
  std::vector<IndexNode> nodes(count / 4 + 64);  // far more than nodes of seven keys or more need
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < count; ++i) entries[i].Name = std::string_view(names[i]);
    DeclList list;
    // Starting again at 0 hands the same nodes to each pass's new list.
    size_t used = 0;
    state.ResumeTiming();
    for (size_t i = 0; i < count; ++i) {
      // Spare nodes go in before the insertion, so supplying them is part of the measured time.
      for (int n = SpareNodesWanted(list); n > 0; --n) AddSpareNode(list, &nodes[used++]);
      InsertEntry(list, entries[i]);
    }
    // Keeps the compiler from dropping the insertions as unused work.
    benchmark::DoNotOptimize(list.Head);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.SetComplexityN(static_cast<int64_t>(count));
}

BENCHMARK(BM_InsertEntry)
    ->RangeMultiplier(16)
    ->Range(1 << 16, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
