// The entry heap: its budget from the host's memory figures, aligned pieces carved from chunks,
// and the hook told exactly once for each request that cannot be met.
#include "runtime/entry_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/testing/test_host.h"

namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;
constexpr size_t Alignment = alignof(void*);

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

TEST(EntryHeapTest, PiecesAreAlignedAndCarvedFromOneChunk) {
  HeapBench bench(2 * HeapChunkSize + 1000);
  std::vector<unsigned char*> pieces;
  for (int i = 0; i < 100; ++i)
    pieces.push_back(static_cast<unsigned char*>(HeapRequest(bench.Heap, 57)));
  const size_t stride = (57 + Alignment - 1) / Alignment * Alignment;
  for (size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_NE(pieces[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pieces[i]) % Alignment, 0u);
    if (i > 0) {
      EXPECT_EQ(pieces[i] - pieces[i - 1], static_cast<ptrdiff_t>(stride));
    }
  }
  EXPECT_EQ(bench.Blocks(), std::vector<size_t>{HeapChunkSize});
  EXPECT_EQ(bench.Heap.Budget, HeapChunkSize + 1000) << "the chunk is charged whole";
  EXPECT_TRUE(bench.Told.empty());
}

TEST(EntryHeapTest, NextChunkWhenTheFirstIsUsedUp) {
  HeapBench bench(3 * HeapChunkSize);
  void* big = HeapRequest(bench.Heap, HeapChunkSize - 64);
  void* next = HeapRequest(bench.Heap, 128);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(bench.Blocks(), (std::vector<size_t>{HeapChunkSize, HeapChunkSize}));
  EXPECT_EQ(bench.Heap.Budget, HeapChunkSize);
}

TEST(EntryHeapTest, BudgetSmallerThanAChunkTakesASmallerChunk) {
  const size_t stride = (120 + Alignment - 1) / Alignment * Alignment;
  HeapBench bench(3 * stride + 5);
  for (int i = 0; i < 3; ++i) EXPECT_NE(HeapRequest(bench.Heap, 120), nullptr) << i;
  EXPECT_EQ(bench.Blocks(), std::vector<size_t>{(3 * stride + 5) / Alignment * Alignment});
  EXPECT_TRUE(bench.Told.empty());
  EXPECT_EQ(HeapRequest(bench.Heap, 120), nullptr);
  EXPECT_EQ(bench.Told, std::vector<size_t>{stride});
}

TEST(EntryHeapTest, HookIsToldOncePerFailingRequest) {
  HeapBench bench(0);
  EXPECT_EQ(HeapRequest(bench.Heap, 57), nullptr);
  EXPECT_EQ(HeapRequest(bench.Heap, 57), nullptr);
  const size_t stride = (57 + Alignment - 1) / Alignment * Alignment;
  EXPECT_EQ(bench.Told, (std::vector<size_t>{stride, stride}));
  EXPECT_TRUE(bench.Blocks().empty()) << "nothing is asked of the host beyond the budget";
}

TEST(EntryHeapTest, FailedHostAllocationYieldsNothingThroughTheHook) {
  HeapBench bench(8 * MiB);
  bench.Host.BlockLimit = 0;
  EXPECT_EQ(HeapRequest(bench.Heap, 57), nullptr);
  EXPECT_EQ(bench.Told.size(), 1u);
  // The whole chunk was asked for, then just the request.
  const size_t stride = (57 + Alignment - 1) / Alignment * Alignment;
  EXPECT_EQ(bench.Blocks(), (std::vector<size_t>{HeapChunkSize, stride}));
  EXPECT_EQ(bench.Heap.Budget, 8 * MiB) << "nothing taken, nothing charged";
}

TEST(EntryHeapTest, RequestAloneWhenTheChunkIsRefused) {
  HeapBench bench(8 * MiB);
  FailCall(bench.Host, CallKind::AllocateBlock, 1, 0);
  const size_t stride = (57 + Alignment - 1) / Alignment * Alignment;
  EXPECT_NE(HeapRequest(bench.Heap, 57), nullptr);
  EXPECT_EQ(bench.Heap.Budget, 8 * MiB - stride);
  EXPECT_NE(HeapRequest(bench.Heap, 57), nullptr);
  EXPECT_EQ(bench.Blocks(), (std::vector<size_t>{HeapChunkSize, stride, HeapChunkSize}));
  EXPECT_TRUE(bench.Told.empty());
}

TEST(EntryHeapTest, WithoutAHostNothingIsGiven) {
  EntryHeap heap;
  int told = 0;
  InstallHeapHook(heap, [](void* count, size_t) { ++*static_cast<int*>(count); }, &told);
  EXPECT_EQ(HeapRequest(heap, 57), nullptr);
  EXPECT_EQ(told, 1);
}

}  // namespace
