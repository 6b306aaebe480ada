// The declaration list: every declaration of the run, linked from the head in the order of the
// report (by name with letter case ignored, equal names in the order found). Beside the links
// an ordered index of the folded names finds each new entry's place in O(log n); the resulting
// list is exactly that of an insertion that walks from the head and places a new entry before
// the first entry whose name is greater.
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

// One node of the index for each distinct folded name.
struct KeyNode {
  BoundedString<20> Key;  // the folded name, computed once
  int8_t Height;
  KeyNode* Child[2];
  DeclEntry* Last;  // the entry found last with this key: a new equal one goes after it
};

// What one declaration takes from the entry heap: the entry and the index node it brings in
// case its name is new.
struct EntryBlock {
  DeclEntry Entry;
  KeyNode Node;
};

struct DeclList {
  DeclEntry* Head = nullptr;
  DeclEntry* Tail = nullptr;
  KeyNode* Root = nullptr;
};

// Links Block's entry into List in name order.
void InsertEntry(DeclList& list, EntryBlock& block);

// The capacity figure for a number of free bytes: bytes / 57 rounded to the nearest.
uint64_t CapacityFigure(uint64_t freeBytes);
