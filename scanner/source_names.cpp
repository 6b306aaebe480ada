#include "scanner/source_names.h"

namespace {

bool IsWildcard(std::string_view argument) {
  return argument.find_first_of("*?") != std::string_view::npos;
}

// The folder part of a pattern, up to its last separator or drive colon, with it.
std::string_view FolderOf(std::string_view pattern) {
  const size_t at = pattern.find_last_of("\\/:");
  return at == std::string_view::npos ? std::string_view() : pattern.substr(0, at + 1);
}

// The search's latest find, after the folder of its pattern.
void TakeFound(SourceNames& names, NameText& name) {
  name = names.Folder;
  name.Append(names.Search.Name.View());
}

NameStep Failed(FailureNumber failure, CheckSite place) {
  NameStep step;
  step.Failure = failure;
  step.Place = place;
  return step;
}

NameStep Found(bool openedList = false) {
  NameStep step;
  step.Found = true;
  step.OpenedList = openedList;
  return step;
}

// A name whose kind was told as it was taken.
NameStep FoundOfKind(EntryKind kind, bool openedList = false) {
  NameStep step = Found(openedList);
  step.KindKnown = true;
  step.Kind = kind;
  return step;
}

// Name, just taken from an argument or a list, as a source: itself, or, a folder where the
// outputs take trees, the first source under it (none: the names go on after it). True when
// Name is a source; Step is then its step, with the kind where it was looked at.
bool SourceOrTree(SourceNames& names, Host& host, NameText& name, SourceNames::From from,
                  bool openedList, NameStep& step) {
  step = Found(openedList);
  if (!names.Trees || name.Empty()) return true;
  const EntryKind kind = host.KindOfName(name.View());
  // A folder that cannot be read is a name like any other, which then fails to open.
  if (kind != EntryKind::Folder || !StartTree(names.Tree, host, name.View())) {
    step = FoundOfKind(kind, openedList);
    return true;
  }
  names.TreeFrom = from;
  names.Now = SourceNames::From::Tree;
  EntryKind found;
  if (!NextInTree(names.Tree, host, name, found)) return false;
  step = FoundOfKind(found, openedList);
  return true;
}

}  // namespace

void StartNames(SourceNames& names, std::span<const char* const> arguments, bool wildcards) {
  names.Arguments = arguments;
  names.NextArgument = 0;
  names.ExpandsWildcards = wildcards;
  names.Now = arguments.empty() ? SourceNames::From::Search : SourceNames::From::Arguments;
  names.ListOpen = false;
  names.ListDone = false;
  names.SearchBegun = false;
}

size_t ListArgumentCount(const SourceNames& names) {
  size_t lists = 0;
  for (const char* argument : names.Arguments) lists += argument[0] == '@';
  return lists;
}

NameStep NextSourceName(SourceNames& names, Runtime& rt, NameText& name) {
  bool openedList = false;
  for (;;) {
    switch (names.Now) {
      case SourceNames::From::List: {
        if (!names.ListDone) {
          ReadLine(rt, names.ListFile, name);  // whole, up to the longest name the run keeps
          if (rt.PendingResult != 0) return Failed(TakeResult(rt), CheckSite::ListLineRead);
          const bool atEnd = AtEnd(rt, names.ListFile);
          if (rt.PendingResult != 0) return Failed(TakeResult(rt), CheckSite::ListEndTest);
          if (atEnd) names.ListDone = true;
          NameStep step;
          if (!SourceOrTree(names, *rt.Platform, name, SourceNames::From::List, openedList, step))
            break;
          return step;
        }
        // The last list of the run stays open for the run's end, as the one list of a run has
        // always been closed there.
        if (names.NextArgument == names.Arguments.size()) return NameStep{};
        CloseFile(rt, names.ListFile);
        names.ListOpen = false;
        if (rt.PendingResult != 0) return Failed(TakeResult(rt), CheckSite::ListClose);
        names.Now = SourceNames::From::Arguments;
        break;
      }
      case SourceNames::From::Tree:
        if (EntryKind found; NextInTree(names.Tree, *rt.Platform, name, found))
          return FoundOfKind(found, openedList);
        names.Now = names.TreeFrom;
        break;
      case SourceNames::From::Search:
      case SourceNames::From::Wildcard: {
        const bool first = !names.SearchBegun;
        names.SearchBegun = true;
        const FailureNumber failure = first ? rt.Platform->FindFirst("*.PRG", names.Search)
                                            : rt.Platform->FindNext(names.Search);
        NoticeBreak(rt);
        if (failure != 0) return Failed(failure, CheckSite::SearchNext);
        if (names.Search.Found) {
          TakeFound(names, name);
          return Found();
        }
        if (names.Now == SourceNames::From::Search) return NameStep{};
        names.Now = SourceNames::From::Arguments;  // the wildcard's names are all taken
        break;
      }
      case SourceNames::From::Arguments: {
        if (names.NextArgument == names.Arguments.size()) return NameStep{};
        const std::string_view argument = names.Arguments[names.NextArgument++];
        name = CutTo<MaxNameLength>(argument);  // whole, as far as any system takes it
        if (!name.Empty() && name.Chars[0] == '@') {
          names.ListName = CutTo<MaxNameLength>(name.View().substr(1));
          OpenForReading(rt, names.ListFile, names.ListName);
          if (TakeResult(rt) != 0) {
            NameStep step;
            step.Refused = true;
            return step;  // Name holds "@NAME"
          }
          names.ListOpen = true;
          names.ListDone = false;
          names.ListBlocks = names.ListFile.Standard ||
                             !rt.Platform->IsRegularFile(names.ListFile.Handle);
          names.Now = SourceNames::From::List;
          openedList = true;
          break;
        }
        // Only the last part of a pattern may hold a wildcard, as the system's search takes
        // it; one with a wildcard in a folder is a name no file has: it fails to open.
        if (names.ExpandsWildcards && IsWildcard(name.View()) &&
            !IsWildcard(FolderOf(name.View()))) {
          names.Folder = CutTo<MaxNameLength>(FolderOf(name.View()));
          const FailureNumber failure = rt.Platform->FindFirst(name.View(), names.Search);
          names.SearchBegun = true;
          NoticeBreak(rt);
          if (failure != 0) return Failed(failure, CheckSite::WildcardFirst);
          // A pattern that matches nothing is a name no file has: it fails to open.
          if (!names.Search.Found) return Found();
          TakeFound(names, name);
          names.Now = SourceNames::From::Wildcard;
          return Found();
        }
        NameStep step;
        if (!SourceOrTree(names, *rt.Platform, name, SourceNames::From::Arguments, false, step))
          break;
        return step;
      }
    }
  }
}

bool NoFurtherNames(const SourceNames& names) {
  switch (names.Now) {
    case SourceNames::From::List:
      return names.ListDone && names.NextArgument == names.Arguments.size();
    case SourceNames::From::Search:
    case SourceNames::From::Wildcard:
    case SourceNames::From::Tree:
      return false;
    case SourceNames::From::Arguments:
      return names.NextArgument == names.Arguments.size();
  }
  return false;
}

bool MayTakeAhead(SourceNames& names, Host& host) {
  switch (names.Now) {
    case SourceNames::From::List:
      if (!names.ListDone) return !names.ListBlocks;
      [[fallthrough]];
    case SourceNames::From::Arguments: {
      // A list of the arguments that is no disk file is opened only in its turn: opening a
      // FIFO acts on its other side.
      if (names.NextArgument == names.Arguments.size()) return true;
      const std::string_view next = names.Arguments[names.NextArgument];
      if (next.empty() || next[0] != '@') return true;
      return next.size() > 1 && host.KindOfName(next.substr(1)) == EntryKind::File;
    }
    case SourceNames::From::Search:
    case SourceNames::From::Wildcard:
    case SourceNames::From::Tree:
      return true;
  }
  return true;
}

void CloseNames(SourceNames& names, Runtime& rt) {
  if (!names.ListOpen) return;
  CloseFile(rt, names.ListFile);
  names.ListOpen = false;
}
