// What a language's reader finds in a source and hands on as it goes: a tag (a name the source
// declares, for an editor to jump to) or a reference (a use of a name). The views are good only
// during the call that hands them on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What a tag's scope names: the class (record, object, interface) it is a member of, or the
// enumeration whose value it is.
enum class ScopeKind : uint8_t { None, Class, Enum };

// The longest name a reader hands on; a longer one is neither a tag nor a reference.
inline constexpr size_t MaxName = 1024;

struct Found {
  std::string_view Name;   // whole, as written
  std::string_view Scope;  // "TFoo", "TOuter.TInner", or empty
  uint64_t Line = 0;       // of the name, from 1
  uint64_t LineStart = 0;  // the offset of that line's first byte, from the first byte read
  // That line from its start through the name's last byte, cut to its first MaxHead bytes.
  std::string_view Head;
  // A tag's kind letter ('f' function, 'p' procedure, 'm' method, 'c' class, 't' type, 'e'
  // enumeration value, 'v' variable or field, 'r' property, 'k' constant, 'u' unit, 'o'
  // operator, 'd' macro); 0 for a reference.
  char Kind = 0;
  ScopeKind ScopeIs = ScopeKind::None;
  bool FileScope = false;  // its file's own (a STATIC routine): the tags file's "file:"
  // Found by the C reader: in a C source, or in the C an xBase source holds (BEGINDUMP).
  bool InC = false;
};

// Where a reader hands on what it finds. Reference may be null: nobody wants references, and
// the reader may spare itself the work of finding them.
struct ReaderSink {
  void (*Tag)(void* context, const Found& tag) = nullptr;
  void (*Reference)(void* context, const Found& reference) = nullptr;
  void* Context = nullptr;
};
