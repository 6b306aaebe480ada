// The sort key of a declaration in the list: the order-giving start of its folded name, made
// when the list is sorted, and the slot that leads back to the entry. The list's blocks keep
// room for one key per entry.
#pragma once

#include <cstdint>

// Folded characters held in a key, and the length code after them.
inline constexpr int KeyChars = 15;
inline constexpr int KeyBytes = 16;

// The order-giving part of an entry's sort key, as numbers that order as the names do: its
// first fifteen folded characters (zero after the end), the first in the highest byte, then
// its length, or 16 for a longer name. Two names with equal prefixes are equal names, unless
// both are longer than fifteen characters: only those need the names themselves.
struct KeyPrefix {
  uint32_t Part[4];
};
// An entry's place in the order: its prefix, then its slot, which is also the order found.
struct SortKey {
  KeyPrefix Prefix;
  uint32_t Slot;
};
static_assert(sizeof(SortKey) == 20);
