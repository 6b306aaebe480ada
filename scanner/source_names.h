// Where the run's sources come from, one name at a time: the command line's arguments in order
// (a name, "@LIST" with the list's entries in its place, the empty name for the standard
// input, and where the host expands them a wildcard with the names it matches), or, without
// arguments, the "*.PRG" search of the current directory. The run asks for the next name and
// never needs to know which of these gave it.
#pragma once

#include <cstddef>
#include <span>

#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/text_file.h"
#include "scanner/tree_walk.h"
#include "textutil/bounded_string.h"

struct SourceNames {
  enum class From : uint8_t { Arguments, List, Search, Wildcard, Tree };

  std::span<const char* const> Arguments;  // the command line without the program's name
  size_t NextArgument = 0;
  From Now = From::Arguments;
  bool ExpandsWildcards = false;  // the host's choice: Windows does, a POSIX shell already did
  // A list among the arguments: open while its names are taken, and the last one stays open
  // until the run finishes.
  bool ListOpen = false;
  bool ListDone = false;  // its last name has been taken
  bool ListBlocks = false;  // read in turn only: the standard input, a pipe, a terminal
  NameText ListName;      // the argument without its "@"
  TextFile ListFile;
  // The search without arguments, or a wildcard's: the folder of the pattern goes before each
  // name it finds.
  DirSearch Search;
  bool SearchBegun = false;
  NameText Folder;
  // A folder named as a source, where the outputs take trees: the sources under it, walked in
  // the place of the argument or list entry that named it.
  bool Trees = false;
  From TreeFrom = From::Arguments;
  TreeWalk Tree;
};

// What the names give next: a name, the end, a failure with the place of its check, or a list
// that could not be opened (Refused, its "@NAME" in Name). Nothing stops here, so that a step
// taken ahead can be taken up again in its turn.
struct NameStep {
  bool Found = false;
  bool Refused = false;
  bool OpenedList = false;  // the name came from a list that was opened for it
  // What the name was found to be as it was taken, where that was looked at (a tree's file,
  // a name told from a folder): the feed need not ask again.
  bool KindKnown = false;
  EntryKind Kind = EntryKind::Other;
  FailureNumber Failure = 0;
  CheckSite Place{};
};

void StartNames(SourceNames& names, std::span<const char* const> arguments, bool wildcards);

// How many of the arguments name a list: the most lists a run can read.
size_t ListArgumentCount(const SourceNames& names);

// The next name into Name. The end of a list is noticed right after its last name is read, so
// that name is still taken, and an empty list or an empty last line yields one empty name.
NameStep NextSourceName(SourceNames& names, Runtime& rt, NameText& name);

// Whether no further name can follow the one taken last.
bool NoFurtherNames(const SourceNames& names);

// Whether the next name may be taken ahead of the run: not from a list that is read in turn
// (a list on the standard input shares it with a source of the empty name; one in a pipe or at
// a terminal is read only as the run needs it), nor by opening such a list.
bool MayTakeAhead(SourceNames& names, Host& host);

// Closes the list that is still open, when there is one, for the end of the run.
void CloseNames(SourceNames& names, Runtime& rt);
