#include "scanner/decl_list.h"

#include "textutil/case_fold.h"

namespace {

int HeightOf(const KeyNode* node) { return node != nullptr ? node->Height : 0; }

void UpdateHeight(KeyNode* node) {
  int left = HeightOf(node->Child[0]);
  int right = HeightOf(node->Child[1]);
  node->Height = static_cast<int8_t>((left > right ? left : right) + 1);
}

// Turns the subtree at Node so that its child on Side becomes its root.
KeyNode* Rotate(KeyNode* node, int side) {
  KeyNode* top = node->Child[side];
  node->Child[side] = top->Child[1 - side];
  top->Child[1 - side] = node;
  UpdateHeight(node);
  UpdateHeight(top);
  return top;
}

KeyNode* Rebalance(KeyNode* node) {
  UpdateHeight(node);
  int balance = HeightOf(node->Child[0]) - HeightOf(node->Child[1]);
  if (balance > 1 || balance < -1) {
    int heavy = balance > 1 ? 0 : 1;
    KeyNode* child = node->Child[heavy];
    if (HeightOf(child->Child[1 - heavy]) > HeightOf(child->Child[heavy]))
      node->Child[heavy] = Rotate(child, 1 - heavy);
    return Rotate(node, heavy);
  }
  return node;
}

// Links Entry after Previous, or at the head when there is none.
void LinkAfter(DeclList& list, DeclEntry* previous, DeclEntry& entry) {
  if (previous == nullptr) {
    entry.Next = list.Head;
    list.Head = &entry;
    if (list.Tail == nullptr) list.Tail = &entry;
    return;
  }
  entry.Next = previous->Next;
  previous->Next = &entry;
  if (previous == list.Tail) list.Tail = &entry;
}

}  // namespace

void InsertEntry(DeclList& list, EntryBlock& block) {
  DeclEntry& entry = block.Entry;
  KeyNode& fresh = block.Node;
  fresh.Key.Length = entry.Name.Length;
  LowerCaseInto(entry.Name.Chars, entry.Name.Length, fresh.Key.Chars);

  // The new entry goes after the last entry whose key is less than or equal to its own: the
  // last of its own key when the key is known, else the last of the next smaller key.
  KeyNode* path[64];
  int sides[64];
  int depth = 0;
  KeyNode* smaller = nullptr;
  for (KeyNode* node = list.Root; node != nullptr;) {
    auto order = CompareText(fresh.Key.View(), node->Key.View());
    if (order == 0) {
      LinkAfter(list, node->Last, entry);
      node->Last = &entry;
      return;
    }
    int side = order > 0 ? 1 : 0;
    if (side == 1) smaller = node;
    path[depth] = node;
    sides[depth] = side;
    ++depth;
    node = node->Child[side];
  }
  LinkAfter(list, smaller != nullptr ? smaller->Last : nullptr, entry);

  fresh.Height = 1;
  fresh.Child[0] = fresh.Child[1] = nullptr;
  fresh.Last = &entry;
  if (depth == 0) {
    list.Root = &fresh;
    return;
  }
  path[depth - 1]->Child[sides[depth - 1]] = &fresh;
  for (int i = depth - 1; i >= 0; --i) {
    KeyNode* node = path[i];
    int before = node->Height;
    KeyNode* top = Rebalance(node);
    if (i == 0)
      list.Root = top;
    else
      path[i - 1]->Child[sides[i - 1]] = top;
    if (top == node && node->Height == before) break;  // nothing above changes
  }
}

uint64_t CapacityFigure(uint64_t freeBytes) {
  // A remainder of 29 to 56 rounds up; an exact half cannot occur, 57 being odd.
  return freeBytes / EntrySize + (freeBytes % EntrySize >= 29 ? 1 : 0);
}
