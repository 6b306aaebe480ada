// The declaration list at scale: random declared names (about 2% repeated in another letter
// case) made into entries in the order found, then sorted once and walked in the report's
// order, as a run over a large codebase does at its end.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/testing/test_host.h"
#include "scanner/decl_order.h"

namespace {

std::vector<std::string> RandomNames(size_t count) {
  static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char Rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::mt19937_64 random(42);
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) {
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

void BM_SortEntries(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::vector<std::string> names = RandomNames(count);
  TestHost host;
  EntryHeap heap;
  auto list = std::make_unique<DeclList>();
  auto cursor = std::make_unique<OrderCursor>();
  MeasureHeap(heap, host);
  for (const std::string& name : names) {
    uint32_t slot = 0;
    unsigned char* memory = AddSlot(*list, heap, slot);
    Declaration entry{};
    entry.Name = CutTo<DeclName::Capacity>(name);
    entry.Kind = 'F';
    std::memcpy(memory, &entry, sizeof entry);
    AddEntry(*list, slot);
  }
  // The keys are made afresh from the slots by every sort.
  for (auto _ : state) {
    SortEntries(*list);
    StartOrder(*cursor, *list);
    uint64_t walked = 0;
    for (uint32_t slot; NextInOrder(*cursor, *list, slot);) walked += slot;
    benchmark::DoNotOptimize(walked);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.SetComplexityN(static_cast<int64_t>(count));
}

BENCHMARK(BM_SortEntries)
    ->RangeMultiplier(16)
    ->Range(1 << 16, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
