// How a tree spells the names it declares. xBase and Pascal ignore letter case and Global does
// not: it files a reference under its name's definitions only when the two are spelled alike,
// so a reference is handed to Global as the tree spells the name's definitions, and `create`
// in a body is a reference of `Create`. Where a name is declared in several spellings, the one
// most of its declarations have, and of those the least in byte order, stands for all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gtags/name_table.h"
#include "runtime/host.h"

struct Spellings {
  NameTable Declared;  // each spelling, counted
  NameTable Folded;    // each name in capitals, its Value the slot of its spelling in Declared
};

// Counts one declaration of Name.
void CountDeclaration(Spellings& spellings, std::string_view name);
// Adds what another count holds, before either is settled.
void AddCounts(Spellings& into, const Spellings& from);
// Chooses each name's spelling, once every declaration is counted.
void SettleSpellings(Spellings& spellings);
// The spelling that stands for Name, or Name itself when the tree does not declare it.
std::string_view SpellingOf(const Spellings& spellings, std::string_view name);

// Counts the declarations of every source of the readers' extensions under Folder, as the
// tags file would tag them, on as many threads as the processors allow, and settles them;
// Sources gets their paths, in the order gtags walks the tree in (each folder's entries as the
// system lists them, a folder entered where it stands). A source that cannot be read, or that
// the answers leave out as no text, counts nothing. False, part way, once nobody reads the
// standard output any more (Global has gone): the answers would have nobody to go to.
bool LearnSpellings(Host& host, std::string_view folder, Spellings& spellings,
                    std::vector<std::string>& sources);
