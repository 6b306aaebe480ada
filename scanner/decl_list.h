// The declaration list: every declaration of the run, linked from the head in the order of the
// report (by name with letter case ignored, equal names in the order found). Beside the links,
// an ordered index of the folded names (a B-tree, kept shallow for the cache) finds each new
// entry's place in O(log n). The list comes out exactly as an insertion that walks from the head
// and places a new entry before the first entry whose name is greater would leave it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textutil/bounded_string.h"

struct DeclEntry {
  BoundedString<20> Name;      // as written
  char Kind;                   // 'F' or 'P'
  BoundedString<10> LineText;  // the line number, right-aligned in 5 characters or longer
  DeclEntry* Next;             // the following entry in name order
  BoundedString<24> FileName;  // the display name of the file
};

// The memory one entry is accounted at in the capacity estimate.
inline constexpr size_t EntrySize = 57;

inline constexpr int IndexFanout = 16;  // children of a full inner node

// The first sixteen characters of a folded name as two numbers that order as the characters
// do, so that nearly every comparison is decided inside the index node.
struct KeyPrefix {
  uint64_t High;
  uint64_t Low;
};

// A node holds its keys in order; an inner node also the subtrees between them.
struct IndexNode {
  uint8_t Count;  // keys held
  bool Leaf;
  KeyPrefix Prefix[IndexFanout - 1];
  // For each key, the entry found last with it: an equal one goes after it. Its name also
  // gives the whole key when two prefixes are equal.
  DeclEntry* Last[IndexFanout - 1];
  // For each key, the entry found first with it: what a new entry just before the key links
  // to, without having to read the entry it follows.
  DeclEntry* First[IndexFanout - 1];
  IndexNode* Child[IndexFanout];
};

struct DeclList {
  DeclEntry* Head = nullptr;
  DeclEntry* Tail = nullptr;
  IndexNode* Root = nullptr;
  int Height = 0;  // levels of the index
  // Nodes set aside for the index, so that an insertion never has to ask for memory.
  IndexNode* Spares = nullptr;
  int SpareCount = 0;
};

// How many spare nodes the next insertion may need beyond those set aside.
int SpareNodesWanted(const DeclList& list);
// Sets a node's worth of memory aside for the index.
void AddSpareNode(DeclList& list, void* memory);

// Links Entry into List in name order. The spare nodes must be there.
void InsertEntry(DeclList& list, DeclEntry& entry);

// Runs through the index in key order; the report uses it to fetch the entries ahead of its
// walk along Next, which alone would wait on memory at every step.
struct IndexCursor {
  IndexNode* Path[48];  // far deeper than any index of 2^32 keys
  uint8_t At[48];
  int Depth = 0;
};
void StartCursor(IndexCursor& cursor, const DeclList& list);
// The last entry of the next key, or nullptr past the last key.
const DeclEntry* NextKeyEntry(IndexCursor& cursor);

// The capacity figure for a number of free bytes: bytes / 57 rounded to the nearest.
uint64_t CapacityFigure(uint64_t freeBytes);
