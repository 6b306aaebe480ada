#include "scanner/tag_path.h"

#include <cstdint>

namespace {

bool IsSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameText(std::string_view a, std::string_view b, bool windows) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(windows && FoldAscii(a[i]) == FoldAscii(b[i]))) return false;
  return true;
}

bool HasDrive(std::string_view name) {
  const char letter = static_cast<char>(name.empty() ? 0 : name[0] | 0x20);
  return name.size() >= 2 && name[1] == ':' && letter >= 'a' && letter <= 'z';
}

// How a name begins: at a root of its own, at a drive's own current folder ("C:name"), at the
// current drive's root ("\name"), or at the current folder.
enum class Start : uint8_t { Whole, DriveRelative, CurrentDrive, Relative };

// Where Name begins, and, for a whole name, its root as the normal form writes it into Root
// ("" for Linux's, "C:", "\\server\share"); Rest is what follows the root (or the drive).
Start StartOf(std::string_view name, bool windows, NameText& root, std::string_view& rest) {
  root.Clear();
  rest = name;
  if (!windows) return !name.empty() && name[0] == '/' ? Start::Whole : Start::Relative;
  if (name.substr(0, 4) == "\\\\?\\" || name.substr(0, 4) == "\\\\.\\") {
    const std::string_view after = name.substr(4);
    if (HasDrive(after)) {
      root.Append(after.substr(0, 2));
      rest = after.substr(2);
      return Start::Whole;
    }
    if (after.size() < 4 || !SameText(after.substr(0, 4), "unc\\", true)) return Start::Relative;
    name = after.substr(3);  // "\server\share...", one backslash short of a network name
    root.Append('\\');
  } else if (HasDrive(name)) {
    root.Append(name.substr(0, 2));
    rest = name.substr(2);
    return !rest.empty() && IsSeparator(rest[0], true) ? Start::Whole : Start::DriveRelative;
  } else if (name.size() >= 2 && IsSeparator(name[0], true) && IsSeparator(name[1], true)) {
    name = name.substr(1);
    root.Append('\\');
  } else {
    return !name.empty() && IsSeparator(name[0], true) ? Start::CurrentDrive : Start::Relative;
  }
  // A server and its share: "\\server\share".
  size_t at = 1;
  for (int parts = 0; parts < 2; ++parts) {
    while (at < name.size() && !IsSeparator(name[at], true)) ++at;
    if (parts == 0 && at < name.size()) ++at;
  }
  root.Append('\\');
  for (size_t i = 1; i < at; ++i) root.Append(IsSeparator(name[i], true) ? '\\' : name[i]);
  rest = name.substr(at);
  return Start::Whole;
}

// The length of the root of a name in the normal form (Absolute's).
size_t RootLength(std::string_view normal, bool windows) {
  if (!windows) return 0;
  if (HasDrive(normal)) return 2;
  size_t at = 2, separators = 0;
  for (; at < normal.size(); ++at)
    if (normal[at] == '\\' && ++separators == 2) break;
  return at;
}

// The folders of Rest after Out, "." gone and ".." taking the folder before it away (never the
// root).
void AppendParts(std::string_view rest, bool windows, size_t rootEnd, NameText& out) {
  const char separator = windows ? '\\' : '/';
  size_t at = 0;
  while (at < rest.size()) {
    size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end], windows)) ++end;
    const std::string_view part = rest.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      size_t cut = out.Length;
      while (cut > rootEnd && out.Chars[cut - 1] != separator) --cut;
      out.Length = static_cast<NameText::LengthType>(cut > rootEnd ? cut - 1 : rootEnd);
      continue;
    }
    out.Append(separator);
    out.Append(part);
  }
}

// Name made absolute on Current, in the normal form: the root, then each folder after a
// separator ("/a/b", "C:\a\b", "\\server\share\a"; the root alone "/" or "C:\"). False when
// that cannot be told on the names alone (a drive's own current folder, which only the system
// knows), or it does not fit.
bool Absolute(std::string_view name, std::string_view current, bool windows, NameText& out) {
  NameText root;
  std::string_view rest;
  switch (StartOf(name, windows, root, rest)) {
    case Start::Whole:
      out = root;
      break;
    case Start::DriveRelative:
      if (!SameText(name.substr(0, 2), current.substr(0, 2), true) ||
          !Absolute(current, current, windows, out))
        return false;
      break;
    case Start::CurrentDrive:
    case Start::Relative: {
      NameText currentRoot;
      std::string_view currentRest;
      if (StartOf(current, windows, currentRoot, currentRest) != Start::Whole) return false;
      out = currentRoot;
      if (StartOf(name, windows, root, rest) == Start::Relative) {
        AppendParts(currentRest, windows, out.Length, out);
        rest = name;
      }
      break;
    }
  }
  AppendParts(rest, windows, RootLength(out.View(), windows), out);
  if (out.Length == RootLength(out.View(), windows)) out.Append(windows ? '\\' : '/');
  return !out.Full();
}

// The folders of a name in the normal form after its root, one after the other.
struct Parts {
  std::string_view Rest;
  bool Windows;
  std::string_view Next() {
    while (!Rest.empty() && IsSeparator(Rest[0], Windows)) Rest.remove_prefix(1);
    size_t end = 0;
    while (end < Rest.size() && !IsSeparator(Rest[end], Windows)) ++end;
    const std::string_view part = Rest.substr(0, end);
    Rest.remove_prefix(end);
    return part;
  }
};

}  // namespace

std::string_view FolderOfFile(std::string_view name, bool windows) {
  size_t at = name.size();
  while (at > 0 && !IsSeparator(name[at - 1], windows)) --at;
  if (at == 0) return windows && HasDrive(name) ? name.substr(0, 2) : std::string_view();
  // A root stays a folder: "/tags" is in "/", "C:\tags" in "C:\".
  const bool root = at == 1 || (windows && at == 3 && HasDrive(name));
  return name.substr(0, root ? at : at - 1);
}

namespace {

// The name of To relative to From, both in the normal form; the absolute To for another root.
bool RelativeName(const NameText& from, const NameText& to, bool windows, NameText& path) {
  path.Clear();
  const size_t fromRoot = RootLength(from.View(), windows);
  const size_t toRoot = RootLength(to.View(), windows);
  if (!SameText(from.View().substr(0, fromRoot), to.View().substr(0, toRoot), windows)) {
    path = to;  // another drive: no relative name leads there
    return true;
  }
  Parts a{from.View().substr(fromRoot), windows};
  Parts b{to.View().substr(toRoot), windows};
  std::string_view x = a.Next(), y = b.Next();
  while (!x.empty() && !y.empty() && SameText(x, y, windows)) {
    x = a.Next();
    y = b.Next();
  }
  const char separator = windows ? '\\' : '/';
  for (; !x.empty(); x = a.Next()) {
    if (!path.Empty()) path.Append(separator);
    path.Append("..");
  }
  for (; !y.empty(); y = b.Next()) {
    if (!path.Empty()) path.Append(separator);
    path.Append(y);
  }
  return !path.Full() && !path.Empty();
}

bool IsWhole(std::string_view name, bool windows) {
  NameText root;
  std::string_view rest;
  return StartOf(name, windows, root, rest) == Start::Whole;
}

// Whether Path, a name of the tags file for a source, reaches the file Identity from the tags
// file's folder, as an editor opens it.
bool Reaches(Host& host, const TagFolders& folders, std::string_view path,
             const FileIdentity& identity) {
  NameText joined;
  if (IsWhole(path, folders.Windows) || folders.Given.Empty()) {
    joined.CutFrom(path);
  } else {
    joined = folders.Given;
    if (!IsSeparator(joined.Chars[joined.Length - 1], folders.Windows))
      joined.Append(folders.Windows ? '\\' : '/');
    joined.Append(path);
  }
  FileIdentity reached;
  return !joined.Full() && host.IdentifyName(joined.View(), reached) && SameFile(reached, identity);
}

}  // namespace

bool TagPathOf(std::string_view source, std::string_view tagsFolder, std::string_view current,
               bool windows, NameText& path) {
  path.Clear();
  if (IsWhole(source, windows) || tagsFolder.empty()) {
    // An absolute name reaches its file from anywhere; from the current folder, the name as
    // given reaches it as it did when the run opened it.
    path.CutFrom(source);
    return source.size() <= static_cast<size_t>(NameText::Capacity);
  }
  NameText from, to;
  return Absolute(tagsFolder, current, windows, from) && Absolute(source, current, windows, to) &&
         RelativeName(from, to, windows, path);
}

bool NameForTags(Host& host, TagFolders& folders, std::string_view source,
                 const FileIdentity* identity, NameText& path) {
  const bool windows = folders.Windows;
  const std::string_view folder = FolderOfFile(source, windows);
  // The names as given, as a run has always named its sources: what nearly every source gets,
  // found once for each of its folders.
  if (TagPathOf(source, folders.Given.View(), folders.Current.View(), windows, path)) {
    if (identity == nullptr) return true;
    if (folders.PlainKnown && folders.PlainFolder.View() == folder) return true;
    if (Reaches(host, folders, path.View(), *identity)) {
      folders.PlainKnown = true;
      folders.PlainFolder.CutFrom(folder);
      return true;
    }
  }
  if (identity == nullptr) return false;
  // A link or a ".." made the names lead elsewhere: the folders as the system resolves them.
  if (!folders.RealAsked) {
    folders.RealAsked = true;
    folders.RealKnown = host.RealFolder(folders.Given.View(), folders.Real);
  }
  NameText real;
  if (!host.RealFolder(folder, real)) return false;
  // The file's own name is kept: a link of that name stays the name an editor opens.
  std::string_view base = source.substr(folder.size());
  while (!base.empty() && IsSeparator(base[0], windows)) base.remove_prefix(1);
  if (base.empty() || base == "." || base == "..") return false;
  if (!IsSeparator(real.Chars[real.Length - 1], windows)) real.Append(windows ? '\\' : '/');
  real.Append(base);
  if (real.Full()) return false;
  NameText whole;
  if (!Absolute(real.View(), real.View(), windows, whole)) return false;
  if (folders.RealKnown) {
    NameText tagsWhole;
    if (Absolute(folders.Real.View(), folders.Real.View(), windows, tagsWhole) &&
        RelativeName(tagsWhole, whole, windows, path) && Reaches(host, folders, path.View(), *identity))
      return true;
  }
  path = whole;
  return Reaches(host, folders, path.View(), *identity);
}
