// The declaration list as text, in its sorted order: the lines of the report or of the tags
// file, each as its format makes it. Line by line, merged from the sorted blocks, or, where
// threads share the work, many thousand lines at a time, each round formatted by all the
// threads at once into memory they no longer need: the round's part of the order is cut into a
// piece for each task, each piece taking the keys of every sorted block that fall in it. A disk
// file takes the same bytes in the same blocks either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scanner/decl_list.h"
#include "scanner/decl_order.h"
#include "scanner/work_share.h"

// How a line of the list is written.
struct LineFormat {
  // One line with its line end into Out; returns its length. Context is the format's own.
  size_t (*Format)(char* out, const Declaration& decl, const SourceRecord& source,
                   const void* context);
  // The most that one line of the list's entries may take.
  size_t (*Room)(const DeclList& list);
  const void* Context = nullptr;
};

// Room for any line of any format: a file's name of the longest and the report's padding after
// it, a tag's name and scope of the longest a reader keeps (4,096 bytes each), and what goes
// around them.
inline constexpr size_t MaxLineRoom = 2 * MaxNameLength + 2 * 4096 + 512;

struct ListText {
  // Blocks beyond this many are merged line by line: cutting the order among them would cost
  // more than it shares out.
  static constexpr uint32_t MaxSharedBlocks = 16;
  static constexpr uint32_t MaxPieces = 64;

  const DeclList* List = nullptr;
  OrderCursor* Order = nullptr;
  LineFormat Format{};
  bool Shared = false;
  bool Device = false;  // written a line at a time
  // The lines of the walk in order, as many at a time as fit: the text the writer takes in
  // one statement.
  static constexpr size_t BatchRoom = size_t{32} << 10;
  static_assert(BatchRoom >= MaxLineRoom);
  char Batch[BatchRoom];
  size_t LineRoom = 0;  // the room a line may take in a round, by the widest file name
  // Shared: the entries in all, those formatted, and the round in hand: where each piece of it
  // begins in each block, and where the last ends.
  uint64_t KeyCount = 0;
  uint64_t Formatted = 0;
  unsigned char* Area = nullptr;
  uint32_t PieceCount = 0;
  uint32_t PieceLines = 0;  // lines a piece of a round may hold
  uint32_t NextPiece = 0;
  uint32_t Cuts[MaxPieces + 1][MaxSharedBlocks] = {};
  uint32_t Lengths[MaxPieces] = {};
  WorkShare Share;
};

// The text of the sorted List in Format; a device is written line by line, as a console shows
// each line at once.
void StartText(ListText& text, const DeclList& list, OrderCursor& order, const LineFormat& format,
               const WorkShare& share, bool device);
// The next piece of the text: a line, or many; false past the last.
bool NextPiece(ListText& text, std::string_view& piece);
