// The entry heap: its budget from the host's memory figures, blocks of whole units within it,
// and the hook told exactly once for each request that cannot be met.
#include "runtime/entry_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/testing/test_host.h"

namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

TEST(EntryHeapTest, BudgetIsTheSmallestFigureLessTheReserve) {
  struct Case {
    MemoryFigures Figures;
    uint64_t Budget;
  };
  const std::vector<Case> cases = {
      {{10 * MiB, UINT64_MAX, UINT64_MAX}, 9 * MiB},
      {{UINT64_MAX, 5 * MiB, UINT64_MAX}, 4 * MiB},
      {{UINT64_MAX, UINT64_MAX, 3 * MiB}, 2 * MiB},
      {{10 * MiB, 5 * MiB, 7 * MiB}, 4 * MiB},
      {{HeapReserve + 1, 5 * MiB, 7 * MiB}, 1},
      {{HeapReserve, 5 * MiB, 7 * MiB}, 0},
      {{10 * MiB, HeapReserve - 1, 7 * MiB}, 0},
      {{0, 0, 0}, 0},
      {{UINT64_MAX, UINT64_MAX, UINT64_MAX}, 0},  // a host that tells nothing gives nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(BudgetOf(c.Figures), c.Budget)
        << c.Figures.AvailablePhysical << " " << c.Figures.GroupHeadroom << " "
        << c.Figures.LimitHeadroom;
}

// A heap measured on a test host whose memory figures are capped at Reserve + Budget.
struct HeapBench {
  TestHost Host;
  EntryHeap Heap;
  std::vector<size_t> Told;  // the sizes the hook was called with

  explicit HeapBench(uint64_t budget) {
    Host.MemoryCap = HeapReserve + budget;
    InstallHeapHook(Heap, [](void* told, size_t size) {
      static_cast<std::vector<size_t>*>(told)->push_back(size);
    }, &Told);
    EXPECT_EQ(MeasureHeap(Heap, Host), budget);
  }
  std::vector<size_t> Blocks() const { return CallSizes(Host, CallKind::AllocateBlock, -1); }
};

constexpr size_t Unit = 50;

TEST(EntryHeapTest, UnitsUpToTheBudgetAndNoFurther) {
  HeapBench bench(10 * Unit + 5);
  size_t units = 0;
  EXPECT_NE(HeapTakeUnits(bench.Heap, Unit, 4, units), nullptr);
  EXPECT_EQ(units, 4u);
  EXPECT_EQ(bench.Heap.Budget, 6 * Unit + 5) << "only what is handed out is charged";
  // The last block takes the budget to its last whole unit.
  EXPECT_NE(HeapTakeUnits(bench.Heap, Unit, 100, units), nullptr);
  EXPECT_EQ(units, 6u);
  EXPECT_EQ(bench.Heap.Budget, 5u);
  EXPECT_TRUE(bench.Told.empty());
  EXPECT_EQ(HeapTakeUnits(bench.Heap, Unit, 100, units), nullptr);
  EXPECT_EQ(units, 0u);
  EXPECT_EQ(bench.Told, std::vector<size_t>{Unit});
  EXPECT_EQ(bench.Blocks(), (std::vector<size_t>{4 * Unit, 6 * Unit}));
}

TEST(EntryHeapTest, HostThatRefusesTheWholeBlockGivesASmallerOne) {
  HeapBench bench(8 * MiB);
  FailCall(bench.Host, CallKind::AllocateBlock, 1, 0);
  size_t units = 0;
  EXPECT_NE(HeapTakeUnits(bench.Heap, Unit, 100, units), nullptr);
  EXPECT_EQ(units, 50u);
  EXPECT_EQ(bench.Heap.Budget, 8 * MiB - 50 * Unit);
  EXPECT_EQ(bench.Blocks(), (std::vector<size_t>{100 * Unit, 50 * Unit}));
  EXPECT_TRUE(bench.Told.empty());
}

TEST(EntryHeapTest, FailedHostAllocationYieldsNothingThroughTheHook) {
  HeapBench bench(8 * MiB);
  bench.Host.BlockLimit = 0;
  size_t units = 7;
  EXPECT_EQ(HeapTakeUnits(bench.Heap, Unit, 8, units), nullptr);
  EXPECT_EQ(units, 0u);
  EXPECT_EQ(bench.Told, std::vector<size_t>{Unit});
  // Smaller and smaller blocks were asked for, down to a single unit.
  EXPECT_EQ(bench.Blocks(), (std::vector<size_t>{8 * Unit, 4 * Unit, 2 * Unit, Unit}));
  EXPECT_EQ(bench.Heap.Budget, 8 * MiB) << "nothing taken, nothing charged";
}

TEST(EntryHeapTest, HookIsToldOncePerFailingRequest) {
  HeapBench bench(0);
  size_t units = 0;
  EXPECT_EQ(HeapTakeUnits(bench.Heap, 57, 1, units), nullptr);
  EXPECT_EQ(HeapTakeUnits(bench.Heap, 57, 1, units), nullptr);
  EXPECT_EQ(bench.Told, (std::vector<size_t>{57, 57}));
  EXPECT_TRUE(bench.Blocks().empty()) << "nothing is asked of the host beyond the budget";
}

TEST(EntryHeapTest, WithoutAHostNothingIsGiven) {
  EntryHeap heap;
  heap.Budget = 8 * MiB;
  int told = 0;
  InstallHeapHook(heap, [](void* count, size_t) { ++*static_cast<int*>(count); }, &told);
  size_t units = 0;
  EXPECT_EQ(HeapTakeUnits(heap, 57, 1, units), nullptr);
  EXPECT_EQ(told, 1);
}

}  // namespace
