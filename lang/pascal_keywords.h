// The words of Pascal that the reader knows: the reserved words, never a name, and the
// modifiers, which are names everywhere except where they modify (a routine's directives, a
// property's specifiers, a class's visibility sections). A word is told by its length and
// letters in any letter case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class Key : uint8_t {
  None,  // no word the reader knows: a name
  // Reserved words.
  And, Array, As, Asm, Begin, Case, Class, Const, Constructor, Destructor, Dispinterface, Div,
  Do, Downto, Else, End, Except, Exports, File, Finalization, Finally, For, Function, Goto, If,
  Implementation, In, Inherited, Initialization, Inline, Interface, Is, Label, Library, Mod, Nil,
  Not, Object, Of, On, Operator, Or, Out, Packed, Procedure, Program, Property, Raise, Record,
  Repeat, Resourcestring, Set, Shl, Shr, String, Then, Threadvar, To, Try, Type, Unit, Until,
  Uses, Var, While, With, Xor, Bitpacked, Generic, Specialize, Objcclass, Objcprotocol,
  Objccategory, Cppclass,
  // Modifiers: names except where they modify.
  Private, Protected, Public, Published, Strict, Automated,  // visibility
  Read, Write, Default, Nodefault, Stored, Index, Implements, Readonly, Writeonly, Dispid,
  Abstract, Override, Overload, Virtual, Reintroduce, Dynamic, Cdecl, Stdcall, Register, Pascal,
  Safecall, Assembler, External, Forward, Export, Far, Near, Deprecated, Platform, Experimental,
  Unimplemented, Message, Static, Varargs, Local, Nostackframe, Interrupt, Alias, Compilerproc,
  Noreturn, Final, Iocheck, Hardfloat, Softfloat, Mwpascal, Vectorcall, Winapi, Syscall,
  Rtlproc, Internproc, Internconst, Saveregisters, Oldfpccall, Cppdecl, Weakexternal, Cvar,
  Name, Delayed, Enumerator, Helper, Sealed, Absolute, Constref, Nested,
  Count
};

// What a word is where: a word may be several of these.
enum : uint16_t {
  Reserved = 1,      // a keyword everywhere
  Directive = 2,     // after a routine's header, and in what follows such a word
  PropertyWord = 4,  // among a property's specifiers
  Visibility = 8,    // a section of a class's members
  ClassWord = 16,    // between "class" and a class's members
  VarWord = 32,      // after a variable's declaration: cvar, external, public, export
  HintWord = 64,     // deprecated, platform, experimental, unimplemented
  ParamWord = 128,   // before a parameter: constref
  CallWord = 256,    // a calling convention after a procedural type's declaration
  BodyWord = 512,    // a word that the fast scan over a routine's body must see
  LineWord = 1024,   // a word the fast scan must see when it begins a line
};

// The word Text (Size bytes) is, in any letter case; None for any other.
Key KeywordOf(const char* text, size_t size);

// For each length below 16, the first letters (folded, a bit each) of the words the fast scan
// must see anywhere, of those it must see where they begin a line, of the reserved words and
// visibility sections', and of all the words.
struct BodyLeads {
  std::array<uint32_t, 16> Anywhere{};
  std::array<uint32_t, 16> LineFirst{};
  std::array<uint32_t, 16> Reserved{};
  std::array<uint32_t, 16> Any{};
};
extern const BodyLeads KeyLeads;
extern const std::array<uint16_t, static_cast<size_t>(Key::Count)> KeyRoles;

// What Word is where (the bits above).
inline uint16_t RolesOf(Key word) { return KeyRoles[static_cast<size_t>(word)]; }
inline bool HasRole(Key word, uint16_t role) { return (RolesOf(word) & role) != 0; }

// Whether a word of Size bytes beginning with First (any letter case) may be a word the fast
// scan must see, anywhere (Anywhere) or where it begins a line: a quick test before the table.
inline bool MayBeBodyWord(size_t size, char first, bool lineFirst) {
  if (size >= 16) return false;
  const uint32_t bit = 1u << (first & 31);
  return ((lineFirst ? KeyLeads.LineFirst[size] : KeyLeads.Anywhere[size]) & bit) != 0;
}
// Whether a word of Size bytes beginning with First may be a reserved word or a visibility
// section's.
inline bool MayBeReserved(size_t size, char first) {
  return size < 16 && (KeyLeads.Reserved[size] & (1u << (first & 31))) != 0;
}
