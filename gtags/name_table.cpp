/*
 * Keeps distinct names in a hash table with linear probing, their bytes appended to one shared
 * block. Lookups and insertions share one probe; only insertion grows the table, which moves
 * slots, so earlier slot references and indices then go stale.
 */
#include "gtags/name_table.h"

#include <cstring>

namespace {

uint32_t HashOf(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// The slot where Name (of the given hash) is, or the free one where it would go.
size_t Probe(const NameTable& table, std::string_view name, uint32_t hash) {
  const size_t mask = table.Slots.size() - 1;
  // Ends because growth keeps at least half the slots free; the mask needs a power-of-two size.
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const NameTable::Slot& slot = table.Slots[at];
    if (slot.Length == 0) return at;
    if (slot.Hash == hash && slot.Length == name.size() &&
        std::memcmp(table.Text.data() + slot.Offset, name.data(), name.size()) == 0)
      return at;
  }
}

void Grow(NameTable& table) {
  std::vector<NameTable::Slot> old;
  old.swap(table.Slots);
  table.Slots.assign(old.empty() ? 4096 : old.size() * 2, NameTable::Slot{});
  const size_t mask = table.Slots.size() - 1;
  for (const NameTable::Slot& slot : old) {
    if (slot.Length == 0) continue;
    // The names are already distinct, so the stored hash and a free slot suffice, with no
    // comparing of text.
    size_t at = slot.Hash & mask;
    while (table.Slots[at].Length != 0) at = (at + 1) & mask;
    table.Slots[at] = slot;
  }
}

}  // namespace

NameTable::Slot& SlotOf(NameTable& table, std::string_view name) {
  // Growing comes before probing, so the returned reference is into the new slots. Of 4096 slots,
  // 2048 get used; the next call doubles them, even for a known name.
  if ((table.Used + 1) * 2 > table.Slots.size()) Grow(table);
  const uint32_t hash = HashOf(name);
  NameTable::Slot& slot = table.Slots[Probe(table, name, hash)];
  if (slot.Length == 0) {
    slot.Offset = static_cast<uint32_t>(table.Text.size());
    slot.Length = static_cast<uint32_t>(name.size());
    slot.Hash = hash;
    table.Text.insert(table.Text.end(), name.begin(), name.end());
    ++table.Used;
  }
  return slot;
}

const NameTable::Slot* FindName(const NameTable& table, std::string_view name) {
  // Without slots the probe's mask would wrap round and index past the end.
  if (table.Slots.empty()) return nullptr;
  const NameTable::Slot& slot = table.Slots[Probe(table, name, HashOf(name))];
  return slot.Length == 0 ? nullptr : &slot;
}
