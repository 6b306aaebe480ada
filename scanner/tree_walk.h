// The sources under a folder named as a source, for a run whose outputs take trees (the tags
// files): every file of a language reader's extension under it, in the byte order of their
// paths, following no link to a folder and entering no folder whose name begins with ".". A
// folder read in full before its entries are given, one level at a time, in memory that the
// levels above and below it share as a stack. A walk may instead keep each folder's entries in
// the order the system lists them, entering a folder where it stands among them, which is the
// order GNU Global's gtags walks a tree in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/host.h"
#include "textutil/bounded_string.h"

struct TreeWalk {
  // A folder being walked: its entries' index in the stack, how many, the next to give, and
  // where its path ends in Path.
  struct Level {
    size_t Entries = 0;  // where the index of its entries begins
    size_t Base = 0;     // the stack's top before the level
    uint32_t Count = 0;
    uint32_t Next = 0;
    uint32_t PathLength = 0;
  };
  static constexpr uint32_t MaxDepth = 2048;  // a path of 4,096 bytes holds no more folders
  Level Levels[MaxDepth];
  uint32_t Depth = 0;
  NameText Path;  // the folder of the top level, as given, with its separator after it
  char Separator = '/';
  bool AsListed = false;  // each folder's entries in the order the system lists them
  // The stack: entries as their kind, the length of the name and the name; then the index of
  // them, a level's entries' offsets, in the order given.
  std::unique_ptr<unsigned char[]> Stack;
  size_t Capacity = 0;
  size_t Top = 0;
  DirSearch Search;
};

// Starts walking Folder (the folder as given); false when it cannot be read at all, or memory
// for it cannot be had.
bool StartTree(TreeWalk& walk, Host& host, std::string_view folder);
// The next source under the folder into Name: a file of a reader's extension, or a folder that
// cannot be read, which then fails to open as a source; Kind says which of the two (File or
// Folder). False once every one has been given.
bool NextInTree(TreeWalk& walk, Host& host, NameText& name, EntryKind& kind);
// Whether the walk gives no further name.
inline bool TreeEnded(const TreeWalk& walk) { return walk.Depth == 0; }
