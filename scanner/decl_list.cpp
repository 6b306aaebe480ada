#include "scanner/decl_list.h"

#include <cstring>

#include "textutil/case_fold.h"

namespace {

constexpr int MaxKeys = IndexFanout - 1;
constexpr int Median = MaxKeys / 2;  // a full node splits around this key

uint64_t BigEndian(const unsigned char* bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

// Zero-filled: a shorter key that is a prefix of a longer one gets an equal or smaller number,
// and equal numbers are settled by the whole keys.
KeyPrefix PrefixOf(const BoundedString<20>& key) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, key.Chars, key.Length < 16 ? key.Length : 16);
  return KeyPrefix{BigEndian(bytes), BigEndian(bytes + 8)};
}

int ComparePrefix(const KeyPrefix& a, const KeyPrefix& b) {
  if (a.High != b.High) return a.High < b.High ? -1 : 1;
  if (a.Low != b.Low) return a.Low < b.Low ? -1 : 1;
  return 0;
}

// The whole comparison, for the rare keys whose first sixteen characters are equal.
int CompareWhole(const BoundedString<20>& key, const DeclEntry& other) {
  BoundedString<20> otherKey;
  otherKey.Length = other.Name.Length;
  LowerCaseInto(other.Name.Chars, other.Name.Length, otherKey.Chars);
  auto order = CompareText(key.View(), otherKey.View());
  return order < 0 ? -1 : order == 0 ? 0 : 1;
}

IndexNode* TakeSpare(DeclList& list) {
  IndexNode* node = list.Spares;
  list.Spares = node->Child[0];
  --list.SpareCount;
  return node;
}

// Splits the full child Index of Parent in two around its median key, which moves up.
void SplitChild(DeclList& list, IndexNode* parent, int index) {
  IndexNode* full = parent->Child[index];
  IndexNode* right = TakeSpare(list);
  right->Leaf = full->Leaf;
  right->Count = MaxKeys - Median - 1;
  std::memcpy(right->Prefix, full->Prefix + Median + 1, right->Count * sizeof(KeyPrefix));
  std::memcpy(right->Last, full->Last + Median + 1, right->Count * sizeof(DeclEntry*));
  std::memcpy(right->First, full->First + Median + 1, right->Count * sizeof(DeclEntry*));
  if (!full->Leaf)
    std::memcpy(right->Child, full->Child + Median + 1, (right->Count + 1) * sizeof(IndexNode*));
  full->Count = Median;

  int move = parent->Count - index;
  std::memmove(parent->Prefix + index + 1, parent->Prefix + index, move * sizeof(KeyPrefix));
  std::memmove(parent->Last + index + 1, parent->Last + index, move * sizeof(DeclEntry*));
  std::memmove(parent->First + index + 1, parent->First + index, move * sizeof(DeclEntry*));
  std::memmove(parent->Child + index + 2, parent->Child + index + 1, move * sizeof(IndexNode*));
  parent->Prefix[index] = full->Prefix[Median];
  parent->Last[index] = full->Last[Median];
  parent->First[index] = full->First[Median];
  parent->Child[index + 1] = right;
  ++parent->Count;
}

// Links Entry between Previous (none: at the head) and Following (none: at the tail).
void LinkBetween(DeclList& list, DeclEntry* previous, DeclEntry& entry, DeclEntry* following) {
  entry.Next = following;
  if (previous == nullptr)
    list.Head = &entry;
  else
    previous->Next = &entry;  // only a store: nothing waits for that entry to be fetched
  if (following == nullptr) list.Tail = &entry;
}

}  // namespace

int SpareNodesWanted(const DeclList& list) {
  // A full root and a full node on every level below it split once each.
  int wanted = list.Height + 1;
  return wanted > list.SpareCount ? wanted - list.SpareCount : 0;
}

void AddSpareNode(DeclList& list, void* memory) {
  IndexNode* node = static_cast<IndexNode*>(memory);
  node->Count = 0;
  node->Child[0] = list.Spares;
  list.Spares = node;
  ++list.SpareCount;
}

void InsertEntry(DeclList& list, DeclEntry& entry) {
  BoundedString<20> key;  // folded once; the index keeps only its prefix
  key.Length = entry.Name.Length;
  LowerCaseInto(entry.Name.Chars, entry.Name.Length, key.Chars);
  const KeyPrefix prefix = PrefixOf(key);

  if (list.Root == nullptr) {
    IndexNode* root = TakeSpare(list);
    root->Leaf = true;
    root->Count = 0;
    list.Root = root;
    list.Height = 1;
  } else if (list.Root->Count == MaxKeys) {
    IndexNode* root = TakeSpare(list);
    root->Leaf = false;
    root->Count = 0;
    root->Child[0] = list.Root;
    SplitChild(list, root, 0);
    list.Root = root;
    ++list.Height;
  }

  // The new entry goes after the last entry whose key is less than or equal to its own: the
  // last of its own key when the key is known, else the last of the greatest smaller key.
  DeclEntry* previous = nullptr;   // the last entry of the greatest smaller key
  DeclEntry* following = nullptr;  // the first entry of the least greater key
  IndexNode* node = list.Root;
  for (;;) {
    int i = 0;
    int order = 1;
    for (; i < node->Count; ++i) {
      order = ComparePrefix(prefix, node->Prefix[i]);
      if (order == 0) order = CompareWhole(key, *node->Last[i]);
      if (order <= 0) break;
    }
    if (order == 0) {
      DeclEntry* last = node->Last[i];
      LinkBetween(list, last, entry, last->Next);
      node->Last[i] = &entry;
      return;
    }
    if (i > 0) previous = node->Last[i - 1];
    if (i < node->Count) following = node->First[i];
    if (node->Leaf) {
      int move = node->Count - i;
      std::memmove(node->Prefix + i + 1, node->Prefix + i, move * sizeof(KeyPrefix));
      std::memmove(node->Last + i + 1, node->Last + i, move * sizeof(DeclEntry*));
      std::memmove(node->First + i + 1, node->First + i, move * sizeof(DeclEntry*));
      node->Prefix[i] = prefix;
      node->Last[i] = &entry;
      node->First[i] = &entry;
      ++node->Count;
      LinkBetween(list, previous, entry, following);
      return;
    }
    if (node->Child[i]->Count == MaxKeys) {
      // Split on the way down, so that the leaf always has room.
      SplitChild(list, node, i);
      continue;  // look at this node again: the key moved up may be the one wanted
    }
    node = node->Child[i];
  }
}

namespace {

void DescendLeft(IndexCursor& cursor, IndexNode* node) {
  while (node != nullptr && cursor.Depth < 48) {
    cursor.Path[cursor.Depth] = node;
    cursor.At[cursor.Depth] = 0;
    ++cursor.Depth;
    node = node->Leaf ? nullptr : node->Child[0];
  }
}

}  // namespace

void StartCursor(IndexCursor& cursor, const DeclList& list) {
  cursor.Depth = 0;
  DescendLeft(cursor, list.Root);
}

const DeclEntry* NextKeyEntry(IndexCursor& cursor) {
  while (cursor.Depth > 0) {
    IndexNode* node = cursor.Path[cursor.Depth - 1];
    int i = cursor.At[cursor.Depth - 1];
    if (i < node->Count) {
      cursor.At[cursor.Depth - 1] = static_cast<uint8_t>(i + 1);
      if (!node->Leaf) DescendLeft(cursor, node->Child[i + 1]);
      return node->Last[i];
    }
    --cursor.Depth;
  }
  return nullptr;
}

uint64_t CapacityFigure(uint64_t freeBytes) {
  // A remainder of 29 to 56 rounds up; an exact half cannot occur, 57 being odd.
  return freeBytes / EntrySize + (freeBytes % EntrySize >= 29 ? 1 : 0);
}
