// A set of names with a count each, kept in one block of text: the names a tree declares, as
// they are spelled, and what each spelling of a name in any letter case comes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct NameTable {
  struct Slot {
    uint32_t Offset = 0;  // in Text; a slot of Length 0 is free
    uint32_t Length = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;  // the user's own: what the name stands for
    uint32_t Hash = 0;
  };
  std::vector<Slot> Slots;  // a power of two, at most half of them used
  std::vector<char> Text;
  size_t Used = 0;
};

// The slot of Name, made with a count of 0 if it was not there; Name is not empty.
NameTable::Slot& SlotOf(NameTable& table, std::string_view name);
// The slot of Name, or nullptr.
const NameTable::Slot* FindName(const NameTable& table, std::string_view name);
inline std::string_view NameOf(const NameTable& table, const NameTable::Slot& slot) {
  return std::string_view(table.Text.data() + slot.Offset, slot.Length);
}
