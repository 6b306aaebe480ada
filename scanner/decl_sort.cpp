// The sort of each block's keys: most significant character first, in place, a block's first
// character shared out over the run's threads when it is large.
#include <algorithm>

#include "scanner/decl_order.h"
#include "textutil/case_fold.h"

namespace {

unsigned KeyByte(const SortKey& key, int level) {
  return key.Prefix.Part[level / 4] >> (24 - 8 * (level % 4)) & 0xFF;
}

// Whether names longer than the key's characters agree in all of them: only such keys need
// their names compared.
bool LongAndEqual(const SortKey& a, const SortKey& b) {
  return a.Prefix.Part[0] == b.Prefix.Part[0] && a.Prefix.Part[1] == b.Prefix.Part[1] &&
         a.Prefix.Part[2] == b.Prefix.Part[2] && a.Prefix.Part[3] == b.Prefix.Part[3] &&
         (a.Prefix.Part[3] & 0xFF) > KeyChars;
}

// EntryBefore, with the names themselves looked at only where the prefixes cannot decide.
bool KeyBefore(const DeclList& list, const SortKey& a, const SortKey& b) {
  if (LongAndEqual(a, b)) return EntryBefore(list, a, b);
  for (int i = 0; i < 4; ++i)
    if (a.Prefix.Part[i] != b.Prefix.Part[i]) return a.Prefix.Part[i] < b.Prefix.Part[i];
  return a.Slot < b.Slot;
}

void InsertionSort(SortKey* keys, size_t n, const DeclList& list) {
  for (size_t i = 1; i < n; ++i) {
    SortKey key = keys[i];
    size_t j = i;
    for (; j > 0 && KeyBefore(list, key, keys[j - 1]); --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

// Whether all N keys agree with the first in their whole prefix: the characters before Level
// are equal already in a bucket of that level. Most buckets differ within their first keys.
bool SamePrefixes(const SortKey* keys, size_t n, int level) {
  const KeyPrefix& first = keys[0].Prefix;
  for (size_t i = 1; i < n; ++i)
    for (int part = level / 4; part < 4; ++part)
      if (keys[i].Prefix.Part[part] != first.Part[part]) return false;
  return true;
}

// Deals N keys into the buckets of their character at Level, in place, by cycles of swaps;
// Count receives the size of each bucket. False (and nothing moved) when all have one.
bool Partition(SortKey* keys, size_t n, int level, size_t (&count)[256]) {
  for (size_t& c : count) c = 0;
  for (size_t i = 0; i < n; ++i) ++count[KeyByte(keys[i], level)];
  if (count[KeyByte(keys[0], level)] == n) return false;
  size_t next[256], end[256];
  for (size_t b = 0, at = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (unsigned b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      SortKey key = keys[next[b]];
      for (unsigned d = KeyByte(key, level); d != b; d = KeyByte(key, level))
        std::swap(key, keys[next[d]++]);
      keys[next[b]++] = key;
    }
  }
  return true;
}

// Keys whose names agree in their first fifteen folded characters and are longer: ordered by
// the rest of their names, then as found. The rest's next eight folded characters (and whether
// more follow) are taken from each name once, rather than at every comparison: the names lie
// all over the list. Names that agree in those too are finished by the names themselves.
void SortLongNames(SortKey* keys, size_t n, const DeclList& list) {
  struct Rest {
    uint64_t Chars;  // folded characters 15 to 22, the first in the highest byte
    uint8_t More;    // characters past them: 0 none, else 1 + their count, capped
    SortKey Key;
  };
  // Room on the stack of any thread that sorts, for the many small runs of such names; a
  // larger one is sorted by the names themselves.
  constexpr size_t Room = 256;
  if (n > Room) {
    std::sort(keys, keys + n,
              [&list](const SortKey& a, const SortKey& b) { return EntryBefore(list, a, b); });
    return;
  }
  Rest rests[Room];
  const FoldTable& fold = *list.Fold;
  for (size_t i = 0; i < n; ++i) {
    const std::string_view name = NameOf(DeclarationAt(list, keys[i].Slot));
    uint64_t chars = 0;
    for (size_t k = KeyChars; k < KeyChars + 8; ++k)
      chars = chars << 8 | (k < name.size() ? fold[static_cast<unsigned char>(name[k])] : 0);
    const size_t past = name.size() > KeyChars + 8 ? name.size() - (KeyChars + 8) : 0;
    rests[i] = Rest{chars, static_cast<uint8_t>(past == 0 ? 0 : past < 254 ? past + 1 : 255), keys[i]};
  }
  std::sort(rests, rests + n, [&list](const Rest& a, const Rest& b) {
    if (a.Chars != b.Chars) return a.Chars < b.Chars;
    // A name that ends within the eight is shorter than one that goes on.
    if ((a.More == 0) != (b.More == 0)) return a.More == 0;
    if (a.More == 0) return a.Key.Slot < b.Key.Slot;
    return EntryBefore(list, a.Key, b.Key);
  });
  for (size_t i = 0; i < n; ++i) keys[i] = rests[i].Key;
}

// In place, most significant character first: each level deals the keys into the buckets of
// one character, then sorts each bucket on the next character. Small buckets, and keys whose
// prefixes are all equal, are finished by comparison.
void SortKeys(SortKey* keys, size_t n, int level, const DeclList& list) {
  for (;;) {
    if (n < 32) return InsertionSort(keys, n, list);
    if (level == KeyBytes) return SortLongNames(keys, n, list);
    // Keys of one name (a name declared many times over) need no pass for each character
    // left: names of at most fifteen characters are then equal, ordered as found.
    if (SamePrefixes(keys, n, level)) {
      if ((keys[0].Prefix.Part[3] & 0xFF) > KeyChars) return SortLongNames(keys, n, list);
      std::sort(keys, keys + n, [](const SortKey& a, const SortKey& b) { return a.Slot < b.Slot; });
      return;
    }
    size_t count[256];
    if (!Partition(keys, n, level, count)) {  // one character for all: on to the next
      ++level;
      continue;
    }
    for (size_t b = 0, at = 0; b < 256; at += count[b], ++b)
      if (count[b] > 1) SortKeys(keys + at, count[b], level + 1, list);
    return;
  }
}

// The buckets of a block's first character, sorted each on its own, largest first, by the
// threads that share the work.
struct BucketSort {
  const DeclList* List;
  SortKey* Keys;
  size_t Start[257];
  uint8_t Order[256];
};

void SortBucket(void* context, uint32_t index) {
  BucketSort& sort = *static_cast<BucketSort*>(context);
  const unsigned b = sort.Order[index];
  const size_t n = sort.Start[b + 1] - sort.Start[b];
  if (n > 1) SortKeys(sort.Keys + sort.Start[b], n, 1, *sort.List);
}

std::string_view NameIn(const unsigned char* slot) {
  return NameOf(*reinterpret_cast<const Declaration*>(slot));
}

// The first byte of the name's key prefix, without the rest of it.
unsigned FirstKeyByte(std::string_view name, const FoldTable& fold) {
  return name.empty() ? 0 : fold[static_cast<unsigned char>(name[0])];
}

// The keys of a block's entries, in the order found.
void MakeKeys(const DeclList& list, const DeclBlock& block, uint32_t blockIndex) {
  const uint32_t first = blockIndex << list.Shift;
  size_t k = 0;
  for (uint32_t i = 0; i < block.SlotCount; ++i) {
    const unsigned char* slot = block.Slots + size_t{i} * SlotSize;
    if (IsDeclarationSlot(slot))
      block.Keys[k++] = SortKey{PrefixOf(NameIn(slot), *list.Fold), first | i};
  }
}

// A large block's keys made by all threads at once, straight into the buckets of their first
// character: each thread counts the entries of its part of the slots by that character, then
// makes their keys in their places.
struct SharedDeal {
  static constexpr uint32_t MaxParts = 64;
  const DeclBlock* Block;
  const FoldTable* Fold;
  uint32_t FirstSlot;
  uint32_t Parts;
  size_t Count[MaxParts][256];
};

uint32_t PartBegin(const SharedDeal& deal, uint32_t part) {
  return static_cast<uint32_t>(uint64_t{deal.Block->SlotCount} * part / deal.Parts);
}

void CountPart(void* context, uint32_t part) {
  SharedDeal& deal = *static_cast<SharedDeal*>(context);
  size_t* count = deal.Count[part];
  for (size_t c = 0; c < 256; ++c) count[c] = 0;
  for (uint32_t i = PartBegin(deal, part); i < PartBegin(deal, part + 1); ++i) {
    const unsigned char* slot = deal.Block->Slots + size_t{i} * SlotSize;
    if (IsDeclarationSlot(slot)) ++count[FirstKeyByte(NameIn(slot), *deal.Fold)];
  }
}

// Count holds each part's first place in each bucket by now.
void DealPart(void* context, uint32_t part) {
  SharedDeal& deal = *static_cast<SharedDeal*>(context);
  size_t* next = deal.Count[part];
  SortKey* keys = deal.Block->Keys;
  for (uint32_t i = PartBegin(deal, part); i < PartBegin(deal, part + 1); ++i) {
    const unsigned char* slot = deal.Block->Slots + size_t{i} * SlotSize;
    if (!IsDeclarationSlot(slot)) continue;
    const std::string_view name = NameIn(slot);
    keys[next[FirstKeyByte(name, *deal.Fold)]++] = SortKey{PrefixOf(name, *deal.Fold), deal.FirstSlot | i};
  }
}

// Blocks of fewer keys are sorted in place from the first character on.
constexpr size_t DealFrom = size_t{1} << 12;

void SortBlock(DeclList& list, uint32_t blockIndex, const WorkShare& share) {
  DeclBlock& block = list.Blocks[blockIndex];
  const size_t n = block.KeyCount;
  const bool shared = share.Threads > 1 && n >= ShareSortFrom;
  if (!shared && n < DealFrom) {
    MakeKeys(list, block, blockIndex);
    SortKeys(block.Keys, n, 0, list);
    return;
  }
  // A large block's keys are dealt straight into the buckets of their first character, also
  // on one thread: cheaper than dealing them in place, over all of the keys at once.
  const WorkShare alone{};
  const WorkShare& by = shared ? share : alone;
  SharedDeal deal;  // 128 KiB on the driver's stack, which the other threads' tasks only borrow
  deal.Block = &block;
  deal.Fold = list.Fold;
  deal.FirstSlot = blockIndex << list.Shift;
  deal.Parts = !shared ? 1 : share.Threads < SharedDeal::MaxParts ? share.Threads : SharedDeal::MaxParts;
  ShareOut(by, deal.Parts, CountPart, &deal);
  BucketSort sort;
  sort.List = &list;
  sort.Keys = block.Keys;
  size_t count[256];
  size_t at = 0;
  for (unsigned b = 0; b < 256; ++b) {
    sort.Start[b] = at;
    count[b] = 0;
    for (uint32_t part = 0; part < deal.Parts; ++part) {
      const size_t c = deal.Count[part][b];
      deal.Count[part][b] = at;
      at += c;
      count[b] += c;
    }
  }
  sort.Start[256] = at;
  ShareOut(by, deal.Parts, DealPart, &deal);
  for (unsigned b = 0; b < 256; ++b) sort.Order[b] = static_cast<uint8_t>(b);
  std::sort(sort.Order, sort.Order + 256,
            [&count](uint8_t a, uint8_t b) { return count[a] > count[b]; });
  ShareOut(by, 256, SortBucket, &sort);
}

}  // namespace

KeyPrefix PrefixOf(std::string_view name, const FoldTable& fold) {
  // The places past the name's end count as zero.
  unsigned char folded[KeyBytes];
  for (size_t i = 0; i < KeyChars; ++i)
    folded[i] = i < name.size() ? fold[static_cast<unsigned char>(name[i])] : 0;
  folded[KeyChars] =
      static_cast<unsigned char>(name.size() <= KeyChars ? name.size() : KeyChars + 1);
  KeyPrefix key;
  for (int part = 0; part < 4; ++part) {
    const unsigned char* p = folded + 4 * part;
    key.Part[part] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  return key;
}

void SortEntries(DeclList& list, const WorkShare& share) {
  for (uint32_t b = 0; b < list.BlockCount; ++b) SortBlock(list, b, share);
}
