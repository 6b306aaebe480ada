// How the Pascal reader hands on what it finds: a tag or a reference at once, or a name held
// while the tokens after it tell what it is (a type's kind, a routine's last name part). While
// a name is held, the references after it wait in a queue, so that everything is handed on in
// the order of the names in the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lang/found.h"
#include "lang/line_track.h"
#include "lang/pascal_lexer.h"

// A name held with where it stood: its line, that line's start and head.
struct HeldName {
  bool Active = false;
  bool TooLong = false;
  uint64_t Line = 0;
  uint64_t LineStart = 0;
  size_t NameSize = 0;
  size_t HeadSize = 0;
  char Name[MaxName];
  char Head[MaxHead];
};

// References waiting behind a held name, their texts in one arena; one that finds no room is
// dropped.
struct ReferenceQueue {
  static constexpr size_t Room = 16;
  static constexpr size_t ArenaSize = 8192;
  struct Item {
    uint16_t NameAt, NameSize, HeadAt, HeadSize;
    uint64_t Line, LineStart;
  };
  size_t Count = 0;
  size_t Used = 0;
  Item Items[Room];
  char Arena[ArenaSize];
};

// Tags of a fragment (an included file read alone) that wait while the reader cannot tell a
// routine's locals from the fragment's own declarations: after "procedure P;" with no body
// seen, "var X: Integer;" declares X in an interface's list of headers, or is a local of P
// when "begin" follows; after a body, a section may be the enclosing routine's locals, past
// its nested routines. The next header (or the fragment's end) says declarations and hands
// them on; a "begin" says locals, and they go on as references. One that finds no room ends
// the wait as declarations. A "begin" whose body ends in "end." makes them a program's own.
struct DoubtfulTags {
  static constexpr size_t Room = 128;
  static constexpr size_t ArenaSize = 32768;
  struct Item {
    char Kind;
    ScopeKind ScopeIs;
    bool Sure;  // a tag however the doubt ends
    uint16_t NameAt, NameSize, ScopeAt, ScopeSize, HeadAt, HeadSize;
    uint64_t Line, LineStart;
  };
  bool Active = false;
  // A routine's header and body go by meanwhile, whose own tags are tags either way (a nested
  // routine's, or the fragment's next): they wait with the others, to keep the source's order.
  bool Suspended = false;
  size_t Count = 0;
  size_t Used = 0;
  Item Items[Room];
  char Arena[ArenaSize];
};

struct PascalReader;

// The tags from now on wait, as above.
void BeginDoubt(PascalReader& reader);
// The waiting tags are declarations, handed on as tags, or locals, handed on as references.
void EndDoubt(PascalReader& reader, bool declarations);

// Hands on Token's name as a reference (when references are wanted), or queues it behind a
// held name.
void HandOnReference(PascalReader& reader, const PascalToken& token);
// Hands on Token's name as a tag of Kind in Scope.
void HandOnTag(PascalReader& reader, const PascalToken& token, char kind, std::string_view scope,
               ScopeKind scopeIs);
// Holds Token's name until one of the Release calls; a name held already is first handed on
// as a reference.
void HoldName(PascalReader& reader, const PascalToken& token);
// Joins Token's name to the held one with a dot: a dotted unit name.
void HoldJoin(PascalReader& reader, const PascalToken& token);
// The held name's text (empty when it is too long or none is held).
std::string_view HeldText(const PascalReader& reader);
// The held name is a tag, a reference, or nothing; the queued references follow it.
void ReleaseAsTag(PascalReader& reader, char kind, std::string_view scope, ScopeKind scopeIs);
void ReleaseAsReference(PascalReader& reader);
void ReleaseDropped(PascalReader& reader);
