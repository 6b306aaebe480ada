#include "scanner/tag_path.h"

namespace {

bool IsSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

bool IsAbsolute(std::string_view name, bool windows) {
  if (!name.empty() && IsSeparator(name[0], windows)) return true;
  return windows && name.size() >= 2 && name[1] == ':';  // a drive, with or without its root
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameComponent(std::string_view a, std::string_view b, bool windows) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(windows && FoldAscii(a[i]) == FoldAscii(b[i]))) return false;
  return true;
}

// The folders and name of an absolute path, "." and ".." taken away as they stand. Its parts
// are filled as they come: nothing is written for the room left over.
struct Components {
  static constexpr int Max = 1024;
  struct Part {
    const char* Chars;
    size_t Length;
    operator std::string_view() const { return std::string_view(Chars, Length); }
  };
  Part Parts[Max];
  int Count = 0;

  bool Add(std::string_view path, bool windows) {
    size_t at = 0;
    while (at <= path.size()) {
      size_t end = at;
      while (end < path.size() && !IsSeparator(path[end], windows)) ++end;
      const std::string_view part = path.substr(at, end - at);
      if (part == "..") {
        if (Count > 1 || (Count == 1 && !windows)) --Count;  // a drive stays
      } else if (!part.empty() && part != ".") {
        if (Count == Max) return false;
        Parts[Count++] = Part{part.data(), part.size()};
      }
      at = end + 1;
    }
    return true;
  }
};

}  // namespace

std::string_view FolderOfFile(std::string_view name, bool windows) {
  size_t at = name.size();
  while (at > 0 && !IsSeparator(name[at - 1], windows)) --at;
  if (at == 0) return {};
  // The root itself stays a folder: "/tags" is in "/".
  const size_t end = at > 1 ? at - 1 : at;
  return name.substr(0, end);
}

bool TagPathOf(std::string_view source, std::string_view tagsFolder, std::string_view current,
               bool windows, NameText& path) {
  path.Clear();
  if (IsAbsolute(source, windows) || tagsFolder.empty()) {
    path.CutFrom(source);
    return source.size() <= static_cast<size_t>(NameText::Capacity);
  }
  Components from, to;
  if (!(IsAbsolute(tagsFolder, windows) || from.Add(current, windows)) ||
      !from.Add(tagsFolder, windows) || !to.Add(current, windows) || !to.Add(source, windows))
    return false;
  int common = 0;
  while (common < from.Count && common < to.Count &&
         SameComponent(from.Parts[common], to.Parts[common], windows))
    ++common;
  if (windows && common == 0) {  // another drive: no relative name leads there
    path.CutFrom(source);
    return source.size() <= static_cast<size_t>(NameText::Capacity);
  }
  const char separator = windows ? '\\' : '/';
  for (int i = common; i < from.Count; ++i) {
    if (!path.Empty()) path.Append(separator);
    path.Append("..");
  }
  for (int i = common; i < to.Count; ++i) {
    if (!path.Empty()) path.Append(separator);
    path.Append(to.Parts[i]);
  }
  return !path.Full();
}
