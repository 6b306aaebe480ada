/*
 * Tells whether a word is a Pascal keyword, in any mix of upper and lower case, and gives its Key.
 * One list, Entries, is turned at compile time into a hash table without collisions, the roles of
 * each key, and masks of first letters by word length. KeywordOf first turns words away by length
 * and first letter, then folds the word into two integers, hashes them to a slot and compares them
 * with the one entry found there. Building and lookup share the same folding and hashing
 * functions, so both sides change together.
 */
#include "lang/pascal_keywords.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

// One keyword with its key and its role bits, which combine: "inline" is both Reserved and
// Directive.
struct Entry {
  std::string_view Text;  // lower case
  Key Word;
  uint16_t Roles;
};

constexpr uint16_t R = Reserved;
constexpr uint16_t D = Directive;

// The order is free, since the tables refer to entries by index. A text needs 2 to Longest
// letters, or KeywordOf turns it away before looking, and a key should stand here once, since
// MakeRoles keeps only the roles of its last entry.
constexpr Entry Entries[] = {
    {"and", Key::And, R}, {"array", Key::Array, R}, {"as", Key::As, R},
    {"asm", Key::Asm, R | BodyWord}, {"begin", Key::Begin, R | BodyWord},
    {"case", Key::Case, R | BodyWord}, {"class", Key::Class, R | LineWord},
    {"const", Key::Const, R}, {"constructor", Key::Constructor, R | LineWord},
    {"destructor", Key::Destructor, R | LineWord}, {"dispinterface", Key::Dispinterface, R},
    {"div", Key::Div, R}, {"do", Key::Do, R}, {"downto", Key::Downto, R}, {"else", Key::Else, R},
    {"end", Key::End, R | BodyWord}, {"except", Key::Except, R}, {"exports", Key::Exports, R},
    {"file", Key::File, R}, {"finalization", Key::Finalization, R | BodyWord},
    {"finally", Key::Finally, R}, {"for", Key::For, R},
    {"function", Key::Function, R | LineWord}, {"goto", Key::Goto, R}, {"if", Key::If, R},
    {"implementation", Key::Implementation, R | BodyWord}, {"in", Key::In, R},
    {"inherited", Key::Inherited, R}, {"initialization", Key::Initialization, R | BodyWord},
    {"inline", Key::Inline, R | D}, {"interface", Key::Interface, R}, {"is", Key::Is, R},
    {"label", Key::Label, R}, {"library", Key::Library, R}, {"mod", Key::Mod, R},
    {"nil", Key::Nil, R}, {"not", Key::Not, R}, {"object", Key::Object, R}, {"of", Key::Of, R},
    {"on", Key::On, R}, {"operator", Key::Operator, R | LineWord}, {"or", Key::Or, R},
    {"out", Key::Out, R}, {"packed", Key::Packed, R},
    {"procedure", Key::Procedure, R | LineWord}, {"program", Key::Program, R},
    {"property", Key::Property, R}, {"raise", Key::Raise, R}, {"record", Key::Record, R},
    {"repeat", Key::Repeat, R}, {"resourcestring", Key::Resourcestring, R}, {"set", Key::Set, R},
    {"shl", Key::Shl, R}, {"shr", Key::Shr, R}, {"string", Key::String, R},
    {"then", Key::Then, R}, {"threadvar", Key::Threadvar, R}, {"to", Key::To, R},
    {"try", Key::Try, R | BodyWord}, {"type", Key::Type, R}, {"unit", Key::Unit, R},
    {"until", Key::Until, R}, {"uses", Key::Uses, R}, {"var", Key::Var, R},
    {"while", Key::While, R}, {"with", Key::With, R}, {"xor", Key::Xor, R},
    {"bitpacked", Key::Bitpacked, R}, {"generic", Key::Generic, R},
    {"specialize", Key::Specialize, R}, {"objcclass", Key::Objcclass, R},
    {"objcprotocol", Key::Objcprotocol, R}, {"objccategory", Key::Objccategory, R},
    {"cppclass", Key::Cppclass, R},
    {"private", Key::Private, Visibility}, {"protected", Key::Protected, Visibility},
    {"public", Key::Public, Visibility | D | VarWord}, {"published", Key::Published, Visibility},
    {"strict", Key::Strict, Visibility}, {"automated", Key::Automated, Visibility},
    {"read", Key::Read, PropertyWord}, {"write", Key::Write, PropertyWord},
    {"default", Key::Default, PropertyWord}, {"nodefault", Key::Nodefault, PropertyWord},
    {"stored", Key::Stored, PropertyWord}, {"index", Key::Index, PropertyWord | D},
    {"implements", Key::Implements, PropertyWord}, {"readonly", Key::Readonly, PropertyWord},
    {"writeonly", Key::Writeonly, PropertyWord}, {"dispid", Key::Dispid, PropertyWord | D},
    {"abstract", Key::Abstract, D | ClassWord}, {"override", Key::Override, D},
    {"overload", Key::Overload, D}, {"virtual", Key::Virtual, D},
    {"reintroduce", Key::Reintroduce, D}, {"dynamic", Key::Dynamic, D},
    {"cdecl", Key::Cdecl, D | CallWord}, {"stdcall", Key::Stdcall, D | CallWord},
    {"register", Key::Register, D | CallWord}, {"pascal", Key::Pascal, D | CallWord},
    {"safecall", Key::Safecall, D | CallWord}, {"assembler", Key::Assembler, D},
    {"external", Key::External, D | VarWord | ClassWord}, {"forward", Key::Forward, D},
    {"export", Key::Export, D | VarWord}, {"far", Key::Far, D | CallWord},
    {"near", Key::Near, D | CallWord}, {"deprecated", Key::Deprecated, D | HintWord},
    {"platform", Key::Platform, D | HintWord}, {"experimental", Key::Experimental, D | HintWord},
    {"unimplemented", Key::Unimplemented, D | HintWord}, {"message", Key::Message, D},
    {"static", Key::Static, D}, {"varargs", Key::Varargs, D | CallWord},
    {"local", Key::Local, D}, {"nostackframe", Key::Nostackframe, D},
    {"interrupt", Key::Interrupt, D}, {"alias", Key::Alias, D},
    {"compilerproc", Key::Compilerproc, D}, {"noreturn", Key::Noreturn, D},
    {"final", Key::Final, D}, {"iocheck", Key::Iocheck, D},
    {"hardfloat", Key::Hardfloat, D | CallWord}, {"softfloat", Key::Softfloat, D | CallWord},
    {"mwpascal", Key::Mwpascal, D | CallWord}, {"vectorcall", Key::Vectorcall, D | CallWord},
    {"winapi", Key::Winapi, D | CallWord}, {"syscall", Key::Syscall, D | CallWord},
    {"rtlproc", Key::Rtlproc, D}, {"internproc", Key::Internproc, D},
    {"internconst", Key::Internconst, D}, {"saveregisters", Key::Saveregisters, D | CallWord},
    {"oldfpccall", Key::Oldfpccall, D | CallWord}, {"cppdecl", Key::Cppdecl, D | CallWord},
    {"weakexternal", Key::Weakexternal, D | VarWord}, {"cvar", Key::Cvar, VarWord},
    {"name", Key::Name, D | VarWord}, {"delayed", Key::Delayed, D},
    {"enumerator", Key::Enumerator, D}, {"helper", Key::Helper, ClassWord},
    {"sealed", Key::Sealed, ClassWord}, {"absolute", Key::Absolute, VarWord},
    {"constref", Key::Constref, ParamWord}, {"nested", Key::Nested, CallWord},
};

// The length of "implementation", among others. Two loads of 8 bytes cover at most 16, so a
// keyword longer than that would have middle bytes that nothing compares.
constexpr size_t Longest = 14;
// Tied to the shift in SlotOf: 64 - 53 leaves 11 bits, and 2 to the 11th is 2048. Change one and
// the other must follow.
constexpr size_t Slots = 2048;

// A word is told by two loads of its bytes that overlap where it is short of twice their size:
// its first and last 8 bytes, 4 or 2, with ASCII letters folded by their 0x20 bit (no other byte
// folds onto a lowercase letter), so that one comparison of each tells a keyword in any case.
// As a load of N bytes into a word that was zero, so that the table made at compile time
// matches the loads at run time on either byte order.
constexpr uint64_t LoadBytes(const char* p, size_t n) {
  // memcpy cannot run in a constant expression, so compile time takes the loop below. This has to
  // be a plain if, as the test would always be true in an if constexpr.
  if (!std::is_constant_evaluated()) {
    uint64_t value = 0;
    std::memcpy(&value, p, n);
    return value;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < n; ++i) {
    // Puts byte i where memcpy would leave it in memory. "as" (0x61, 0x73) gives 0x7361 on a
    // little-endian machine and 0x6173000000000000 on a big-endian one.
    const size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
    value |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << shift;
  }
  return value;
}

// A word's first and last bytes in lower case; the two loads overlap or even coincide in short
// words.
struct Folded {
  uint64_t First = 0;
  uint64_t Last = 0;
};

// Needs size to be at least Width, or the second load would start before the text. "END" with
// Width 2 gives the bytes of "en" and "nd".
template <size_t Width>
constexpr Folded FoldedAs(const char* text, size_t size) {
  const uint64_t fold = LoadBytes("        ", Width);  // 0x20 in each byte
  return {LoadBytes(text, Width) | fold, LoadBytes(text + size - Width, Width) | fold};
}

// Needs at least 2 bytes. Each width serves sizes up to twice its own, so no byte is left out:
// "string" becomes "stri" and "ring", while "implementation" becomes "implemen" and "entation".
constexpr Folded FoldedOf(const char* text, size_t size) {
  if (size >= 8) return FoldedAs<8>(text, size);
  if (size >= 4) return FoldedAs<4>(text, size);
  return FoldedAs<2>(text, size);
}

constexpr uint32_t SlotOf(const Folded& word, size_t size, uint64_t multiplier) {
  // In a word of exactly 2, 4 or 8 bytes First equals Last, so a plain xor of the two would cancel
  // to zero; the shifts prevent that. The slot is taken from the top bits of the product, which
  // depend on all the lower ones.
  const uint64_t mixed = (word.First ^ (word.Last << 7) ^ (word.Last >> 13) ^ size) * multiplier;
  return static_cast<uint32_t>(mixed >> 53);  // 2048 slots
}

// Words runs parallel to Entries. A slot is one byte holding an index plus one, so Entries can
// have at most 255 items.
struct Table {
  std::array<uint8_t, Slots> Slot{};  // an index into Entries plus one, or 0 for none
  std::array<Folded, std::size(Entries)> Words{};
  uint64_t Multiplier = 0;
};

// The first multiplier that gives every word a slot of its own: a lookup is one comparison.
constexpr Table MakeTable() {
  Table table;
  for (size_t i = 0; i < std::size(Entries); ++i)
    table.Words[i] = FoldedOf(Entries[i].Text.data(), Entries[i].Text.size());
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    seed += 0x9E3779B97F4A7C15ull;
    uint64_t multiplier = seed;
    multiplier = (multiplier ^ (multiplier >> 30)) * 0xBF58476D1CE4E5B9ull;
    multiplier = (multiplier ^ (multiplier >> 27)) * 0x94D049BB133111EBull;
    // The last step makes the multiplier odd, so it is never 0, and 0 is left to mean that the
    // search failed.
    multiplier = (multiplier ^ (multiplier >> 31)) | 1;
    // A failed attempt leaves slots filled, so each one starts from an empty table.
    table.Slot = {};
    bool clash = false;
    for (size_t i = 0; i < std::size(Entries) && !clash; ++i) {
      const uint32_t slot = SlotOf(table.Words[i], Entries[i].Text.size(), multiplier);
      // The same text entered twice clashes under every multiplier, so a duplicate ends in the
      // static_assert below.
      if (table.Slot[slot] != 0) clash = true;
      table.Slot[slot] = static_cast<uint8_t>(i + 1);
    }
    if (!clash) {
      table.Multiplier = multiplier;
      return table;
    }
  }
  // Multiplier is still 0 here, which stops the build.
  return table;
}
constexpr Table Words = MakeTable();
static_assert(Words.Multiplier != 0, "no multiplier gives each keyword a slot of its own");

// A key without an entry, such as Key::None, keeps roles of 0.
constexpr std::array<uint16_t, static_cast<size_t>(Key::Count)> MakeRoles() {
  std::array<uint16_t, static_cast<size_t>(Key::Count)> roles{};
  for (const Entry& entry : Entries) roles[static_cast<size_t>(entry.Word)] = entry.Roles;
  return roles;
}

constexpr BodyLeads MakeLeads() {
  BodyLeads leads;
  for (const Entry& entry : Entries) {
    // The low five bits of a letter are the same in both cases: 'b' (0x62) and 'B' (0x42) both
    // give 2. So "begin" sets bit 2 in Anywhere[5].
    const uint32_t bit = 1u << (entry.Text[0] & 31);
    if (entry.Roles & BodyWord) leads.Anywhere[entry.Text.size()] |= bit;
    if (entry.Roles & (BodyWord | LineWord)) leads.LineFirst[entry.Text.size()] |= bit;
    if (entry.Roles & (R | Visibility)) leads.Reserved[entry.Text.size()] |= bit;
    leads.Any[entry.Text.size()] |= bit;
  }
  return leads;
}

}  // namespace

// constinit makes sure both tables are filled before any code runs, so static initializers
// elsewhere can already use them.
constinit const std::array<uint16_t, static_cast<size_t>(Key::Count)> KeyRoles = MakeRoles();
constinit const BodyLeads KeyLeads = MakeLeads();

Key KeywordOf(const char* text, size_t size) {
  // Must come first: the folding reads at least two bytes, and the size is the index into
  // KeyLeads.
  if (size < 2 || size > Longest) return Key::None;
  // Turns most non-keywords away before any hashing. A set bit proves nothing yet: "break" passes
  // because of "begin" and fails further down.
  if ((KeyLeads.Any[size] & (1u << (text[0] & 31))) == 0) return Key::None;
  const Folded word = FoldedOf(text, size);
  const uint8_t slot = Words.Slot[SlotOf(word, size, Words.Multiplier)];
  if (slot == 0) return Key::None;
  const Entry& entry = Entries[slot - 1];
  const Folded& known = Words.Words[slot - 1];
  // Any word can land in a taken slot, so the whole word is compared. The size counts too:
  // "elselse" has the same first and last four bytes as "else".
  if (entry.Text.size() != size || known.First != word.First || known.Last != word.Last)
    return Key::None;
  return entry.Word;
}
