// The text of one source's section of an output ordered by source, made as its entries come
// and written when the source ends: blocks of the entry heap, taken as a section needs them and
// used again for the next section, so that a run keeps one source's section at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/entry_heap.h"

struct SectionText {
  static constexpr size_t BlockSize = size_t{1} << 20;
  static constexpr uint32_t MaxBlocks = 1024;  // a section of up to 1 GiB
  struct Block {
    char* Text = nullptr;
    size_t Size = 0;  // what the heap gave
    size_t Used = 0;
  };
  Block Blocks[MaxBlocks];
  uint32_t BlockCount = 0;  // taken so far
  uint32_t Current = 0;     // the block being filled
  uint64_t Length = 0;      // the section's bytes
};

// Room for Size bytes at the end of the section, or nullptr once the heap's hook has been told
// that memory has run out (or the section holds all it can). Commit(Size) takes them.
char* SectionRoom(SectionText& text, EntryHeap& heap, size_t size);
void CommitSection(SectionText& text, size_t size);
// The section's pieces in order, one a call from Index 0: false past the last.
bool SectionPiece(const SectionText& text, uint32_t index, std::string_view& piece);
// Empties the section, keeping its blocks for the next.
void ClearSection(SectionText& text);
