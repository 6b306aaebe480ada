// How the tags file names a source: by a name that opens that very source from the tags file's
// own folder (the folder an editor takes it from, vim's 'tagrelative' being its default):
// relative where a relative name leads there, absolute otherwise. The names as given are tried
// first; where links or ".." make them lead elsewhere, the names as the system resolves them.
#pragma once

#include <string_view>

#include "runtime/host.h"
#include "textutil/bounded_string.h"

// The name of Source relative to TagsFolder, worked out on the names alone, "." and ".." taken
// as they stand, from Current, the current folder (absolute). Windows names: either slash
// separates, a drive or a server's share may lead, letter case does not count, a name rooted
// without a drive is on the current one's; the backslash is written. A source on another drive
// is named by its absolute name. False when no name can be worked out (a drive's own current
// folder, which only the system knows) or it does not fit.
bool TagPathOf(std::string_view source, std::string_view tagsFolder, std::string_view current,
               bool windows, NameText& path);

// The folder part of a file's name, with no separator at its end but for a root's ("/", "C:\");
// empty for a name without one.
std::string_view FolderOfFile(std::string_view name, bool windows);

// What the names of a run's tags file are made from, and what it has learnt of them so far.
struct TagFolders {
  NameText Given;    // the tags file's folder as given: "" for the current one
  NameText Current;  // the current folder, absolute
  bool Windows = false;
  // The tags file's folder as the system resolves it, once asked for.
  bool RealAsked = false;
  bool RealKnown = false;
  NameText Real;
  // The folder, as given, of the last source whose name as given was found to open it: a
  // source of the same folder is named the same way.
  bool PlainKnown = false;
  NameText PlainFolder;
};

// The name under which the tags file reaches Source, which is the file Identity (nullptr when
// the host could not tell it), into Path. False when no name does.
bool NameForTags(Host& host, TagFolders& folders, std::string_view source,
                 const FileIdentity* identity, NameText& path);
