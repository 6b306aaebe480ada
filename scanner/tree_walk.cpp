#include "scanner/tree_walk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "lang/language.h"

namespace {

// The memory of the stack: as much as the deepest and widest folders take at once, taken in
// one block as it is first needed, then doubled when a folder needs more; given back when the
// walk ends.
bool Reserve(TreeWalk& walk, size_t more) {
  if (walk.Capacity - walk.Top >= more) return true;
  size_t capacity = walk.Capacity == 0 ? size_t{1} << 20 : walk.Capacity;
  while (capacity - walk.Top < more) capacity *= 2;
  std::unique_ptr<unsigned char[]> stack(new (std::nothrow) unsigned char[capacity]);
  if (stack == nullptr) return false;
  if (walk.Top > 0) std::memcpy(stack.get(), walk.Stack.get(), walk.Top);
  walk.Stack = std::move(stack);
  walk.Capacity = capacity;
  return true;
}

// An entry in the stack: its kind, its name's length in two bytes, its name.
std::string_view NameAt(const TreeWalk& walk, size_t at) {
  const unsigned char* p = walk.Stack.get() + at;
  return std::string_view(reinterpret_cast<const char*>(p + 3), p[1] | size_t{p[2]} << 8);
}
EntryKind KindAt(const TreeWalk& walk, size_t at) {
  return static_cast<EntryKind>(walk.Stack[at]);
}

// The order of paths: a folder's name goes on with its separator, which sorts it after a file of
// a name that its own begins with ("a/b" after "a.c", which "." puts before "/").
bool Before(std::string_view a, bool folderA, std::string_view b, bool folderB, char separator) {
  const size_t common = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c < 0;
  const auto after = [&](std::string_view name, bool folder) -> int {
    if (name.size() > common) return static_cast<unsigned char>(name[common]);
    return folder ? static_cast<unsigned char>(separator) : -1;
  };
  return after(a, folderA) < after(b, folderB);
}

// Reads the folder of Path whole onto the stack as a new level, whose end gives Path back its
// first Parent bytes; false when it cannot be read, or memory for it cannot be had.
bool PushLevel(TreeWalk& walk, Host& host, size_t parent) {
  if (walk.Depth == TreeWalk::MaxDepth) return false;
  TreeWalk::Level level;
  level.Base = walk.Top;
  level.PathLength = static_cast<uint32_t>(parent);
  NameText pattern = walk.Path;
  pattern.Append('*');
  if (pattern.Full()) return false;
  bool ok = true;
  for (FailureNumber failure = host.FindFirst(pattern.View(), walk.Search);;
       failure = host.FindNext(walk.Search)) {
    if (failure != 0) {
      ok = false;
      break;
    }
    if (!walk.Search.Found) break;
    const std::string_view name = walk.Search.Name.View();
    if (!Reserve(walk, 3 + name.size())) {
      ok = false;
      break;
    }
    unsigned char* p = walk.Stack.get() + walk.Top;
    p[0] = static_cast<unsigned char>(walk.Search.Kind);
    p[1] = static_cast<unsigned char>(name.size());
    p[2] = static_cast<unsigned char>(name.size() >> 8);
    std::memcpy(p + 3, name.data(), name.size());
    walk.Top += 3 + name.size();
    ++level.Count;
  }
  if (walk.Search.Found) host.FindNext(walk.Search);  // a search left part way is ended
  // The index: each entry's offset, then sorted as the paths sort.
  const size_t index = (walk.Top + 7) & ~size_t{7};
  if (!ok || !Reserve(walk, index - walk.Top + size_t{level.Count} * sizeof(size_t))) {
    walk.Top = level.Base;
    return false;
  }
  size_t* entries = reinterpret_cast<size_t*>(walk.Stack.get() + index);
  for (size_t at = level.Base, i = 0; i < level.Count; ++i) {
    entries[i] = at;
    at += 3 + NameAt(walk, at).size();
  }
  if (!walk.AsListed)
    std::sort(entries, entries + level.Count, [&walk](size_t a, size_t b) {
      return Before(NameAt(walk, a), KindAt(walk, a) == EntryKind::Folder, NameAt(walk, b),
                    KindAt(walk, b) == EntryKind::Folder, walk.Separator);
    });
  level.Entries = index;
  walk.Top = index + size_t{level.Count} * sizeof(size_t);
  walk.Levels[walk.Depth++] = level;
  return true;
}

void PopLevel(TreeWalk& walk) {
  const TreeWalk::Level& level = walk.Levels[--walk.Depth];
  walk.Top = level.Base;
  walk.Path.Length = static_cast<NameText::LengthType>(level.PathLength);
  if (walk.Depth == 0) {
    walk.Stack.reset();
    walk.Capacity = 0;
  }
}

}  // namespace

bool StartTree(TreeWalk& walk, Host& host, std::string_view folder) {
  walk.Depth = 0;
  walk.Top = 0;
  walk.Separator = host.WindowsNames() ? '\\' : '/';
  walk.Path.Clear();
  // The current folder's sources are named as find would name them without its "./".
  if (folder != "." && !folder.empty()) {
    walk.Path.CutFrom(folder);
    const char last = folder.back();
    if (last != '/' && !(walk.Separator == '\\' && (last == '\\' || last == ':')))
      walk.Path.Append(walk.Separator);
  }
  return !walk.Path.Full() && PushLevel(walk, host, walk.Path.Length);
}

bool NextInTree(TreeWalk& walk, Host& host, NameText& name, EntryKind& found) {
  const bool windows = walk.Separator == '\\';
  while (walk.Depth > 0) {
    TreeWalk::Level& level = walk.Levels[walk.Depth - 1];
    if (level.Next == level.Count) {
      PopLevel(walk);
      continue;
    }
    const size_t* entries = reinterpret_cast<const size_t*>(walk.Stack.get() + level.Entries);
    const size_t at = entries[level.Next++];
    const std::string_view entry = NameAt(walk, at);
    EntryKind kind = KindAt(walk, at);
    name = walk.Path;
    name.Append(entry);
    if (name.Full()) continue;  // no system opens a name that long
    if (kind == EntryKind::Folder) {
      if (entry[0] == '.') continue;
      const size_t parent = walk.Path.Length;
      walk.Path = name;
      walk.Path.Append(walk.Separator);
      if (!walk.Path.Full() && PushLevel(walk, host, parent)) continue;
      // A folder that cannot be read is named as a source, which it cannot be opened as: the
      // run says so, as for any source it cannot open.
      walk.Path.Length = static_cast<NameText::LengthType>(parent);
      found = EntryKind::Folder;
      return true;
    }
    // A link to a file is a source; a link to a folder is not followed.
    if (kind == EntryKind::Link && host.KindOfName(name.View()) == EntryKind::File)
      kind = EntryKind::File;
    if (kind == EntryKind::File && LanguageOfName(entry, windows) != Language::Lines) {
      found = EntryKind::File;
      return true;
    }
  }
  return false;
}
