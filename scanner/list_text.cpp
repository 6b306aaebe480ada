/*
 * Turns the sorted list into text for a writer that asks piece by piece. StartText chooses between
 * two ways and must come first; NextPiece then either fills Batch from the order cursor, or hands
 * out in order the pieces of a round that FormatPiece tasks made in the shared scratch memory.
 * Cuts links the rounds: the end of one is the start of the next.
 */
#include "scanner/list_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Merges the keys between cuts index and index + 1 of every block. It writes only its own slice of
// Area and its own Lengths entry, so the tasks of a round need no lock.
void FormatPiece(void* context, uint32_t index) {
  ListText& text = *static_cast<ListText*>(context);
  const DeclList& list = *text.List;
  const uint32_t blocks = list.BlockCount;
  uint32_t at[ListText::MaxSharedBlocks], end[ListText::MaxSharedBlocks];
  for (uint32_t b = 0; b < blocks; ++b) {
    at[b] = text.Cuts[index][b];
    end[b] = text.Cuts[index + 1][b];
  }
  char* out =
      reinterpret_cast<char*>(text.Area) + size_t{index} * text.PieceLines * text.LineRoom;
  char* p = out;
  for (;;) {
    // The least of the blocks' next keys; one block alone needs no choosing.
    uint32_t least = blocks;
    for (uint32_t b = 0; b < blocks; ++b)
      if (at[b] < end[b] &&
          (least == blocks ||
           EntryBefore(list, list.Blocks[b].Keys[at[b]], list.Blocks[least].Keys[at[least]])))
        least = b;
    if (least == blocks) break;
    const SortKey* keys = list.Blocks[least].Keys;
    const uint32_t k = at[least]++;
    // The bound keeps the look-ahead within this piece's keys of the block.
    if (k + 16 < end[least]) __builtin_prefetch(SlotAt(list, keys[k + 16].Slot));
    const Declaration& decl = DeclarationAt(list, keys[k].Slot);
    p += text.Format.Format(p, decl, SourceRecordOf(list, decl), text.Format.Context);
  }
  text.Lengths[index] = static_cast<uint32_t>(p - out);
}

}  // namespace

void StartText(ListText& text, const DeclList& list, OrderCursor& order, const LineFormat& format,
               const WorkShare& share, bool device) {
  text.List = &list;
  text.Order = &order;
  text.Format = format;
  text.Device = device;
  text.KeyCount = 0;
  for (uint32_t b = 0; b < list.BlockCount; ++b) text.KeyCount += list.Blocks[b].KeyCount;
  text.LineRoom = format.Room(list);
  text.Shared = share.Threads > 1 && list.BlockCount <= ListText::MaxSharedBlocks && !device &&
                text.KeyCount > 4096 && share.Scratch != nullptr;
  if (text.Shared) {
    text.Area = share.Scratch;
    text.PieceCount = std::min(share.Threads * 2, ListText::MaxPieces);
    // Every line is counted at its widest, so no piece can outgrow its slice: 64 MiB with
    // 1,024-byte lines and 16 pieces gives 4,096 lines each. Scratch too small for one line each
    // gives 0, and the cursor is used instead.
    text.PieceLines = static_cast<uint32_t>(share.ScratchSize / text.LineRoom / text.PieceCount);
    text.Shared = text.PieceLines > 0;
  }
  if (text.Shared) {
    // Makes the first NextPiece call begin a round, which starts from the zeroed last cuts.
    // Formatted is not reset here, so the ListText must be a fresh one.
    text.NextPiece = text.PieceCount;
    for (uint32_t b = 0; b < list.BlockCount; ++b) text.Cuts[text.PieceCount][b] = 0;
    text.Share = share;
    return;
  }
  StartOrder(order, list);
}

// The view points into Batch or Area and holds only until a later call refills it.
bool NextPiece(ListText& text, std::string_view& piece) {
  const DeclList& list = *text.List;
  if (!text.Shared) {
    // A device shows each line as it comes; anything else takes many at a time.
    size_t used = 0;
    uint32_t slot;
    // Room is tested first, since NextInOrder moves the cursor on and an entry taken without room
    // would be lost.
    while (used + text.LineRoom <= ListText::BatchRoom && NextInOrder(*text.Order, list, slot)) {
      const Declaration& decl = DeclarationAt(list, slot);
      used += text.Format.Format(text.Batch + used, decl, SourceRecordOf(list, decl),
                                 text.Format.Context);
      if (text.Device) break;
    }
    piece = std::string_view(text.Batch, used);
    return used > 0;
  }
  if (text.NextPiece == text.PieceCount) {
    if (text.Formatted == text.KeyCount) return false;
    // The round begins where the last ended, and each piece PieceLines later in the order.
    const uint32_t blocks = list.BlockCount;
    std::memcpy(text.Cuts[0], text.Cuts[text.PieceCount], blocks * sizeof(uint32_t));
    for (uint32_t i = 0; i < text.PieceCount; ++i) {
      const uint64_t left = text.KeyCount - text.Formatted;
      const uint64_t lines = left < text.PieceLines ? left : text.PieceLines;
      // Each cut starts from the one before, so this loop runs in order. In the last round, pieces
      // past the end get 0 lines and come back empty, still with true.
      SplitOrder(list, text.Cuts[i], lines, text.Cuts[i + 1]);
      text.Formatted += lines;
    }
    ShareOut(text.Share, text.PieceCount, FormatPiece, &text);
    text.NextPiece = 0;
  }
  const uint32_t index = text.NextPiece++;
  piece = std::string_view(
      reinterpret_cast<const char*>(text.Area) + size_t{index} * text.PieceLines * text.LineRoom,
      text.Lengths[index]);
  return true;
}
