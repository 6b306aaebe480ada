#include "scanner/section_text.h"

char* SectionRoom(SectionText& text, EntryHeap& heap, size_t size) {
  for (;;) {
    if (text.Current < text.BlockCount) {
      SectionText::Block& block = text.Blocks[text.Current];
      if (block.Size - block.Used >= size) return block.Text + block.Used;
      if (text.Current + 1 < text.BlockCount) {
        ++text.Current;
        continue;
      }
    }
    if (text.BlockCount == SectionText::MaxBlocks) {
      // As much as a section may hold: to the run, as if memory had run out.
      if (heap.OnExhausted != nullptr) heap.OnExhausted(heap.HookContext, size);
      return nullptr;
    }
    size_t units = 0;
    const size_t want = size > SectionText::BlockSize ? size : SectionText::BlockSize;
    // The last of the budget may give less than a block, and then less than a line: what it
    // gives is kept, and the next take tells the hook when there is no more.
    void* memory = HeapTakeUnits(heap, 1, want, units);
    if (memory == nullptr || units == 0) return nullptr;
    text.Blocks[text.BlockCount++] = SectionText::Block{static_cast<char*>(memory), units, 0};
    text.Current = text.BlockCount - 1;
  }
}

void CommitSection(SectionText& text, size_t size) {
  text.Blocks[text.Current].Used += size;
  text.Length += size;
}

bool SectionPiece(const SectionText& text, uint32_t index, std::string_view& piece) {
  if (index > text.Current || index >= text.BlockCount) return false;
  piece = std::string_view(text.Blocks[index].Text, text.Blocks[index].Used);
  return true;
}

void ClearSection(SectionText& text) {
  for (uint32_t i = 0; i < text.BlockCount; ++i) text.Blocks[i].Used = 0;
  text.Current = 0;
  text.Length = 0;
}
