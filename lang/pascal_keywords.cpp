#include "lang/pascal_keywords.h"

#include <array>
#include <string_view>

namespace {

struct Entry {
  std::string_view Text;  // lower case
  Key Word;
  uint16_t Roles;
};

constexpr uint16_t R = Reserved;
constexpr uint16_t D = Directive;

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

constexpr size_t Longest = 14;
constexpr size_t Slots = 512;

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Mixes a word's length and its first, second and last letters, folded: the words differ
// enough in these for a table of 512 slots to hold them with short runs.
constexpr uint32_t HashOf(const char* text, size_t size) {
  const uint32_t a = static_cast<unsigned char>(Lower(text[0]));
  const uint32_t b = static_cast<unsigned char>(Lower(text[size > 1 ? 1 : 0]));
  const uint32_t z = static_cast<unsigned char>(Lower(text[size - 1]));
  return (a * 131u + b * 31u + z * 7u + static_cast<uint32_t>(size) * 977u) % Slots;
}

struct Table {
  std::array<uint8_t, Slots> Slot{};  // an index into Entries plus one, or 0 for none
  std::array<uint16_t, static_cast<size_t>(Key::Count)> Roles{};
};

constexpr Table MakeTable() {
  Table table;
  for (size_t i = 0; i < std::size(Entries); ++i) {
    uint32_t h = HashOf(Entries[i].Text.data(), Entries[i].Text.size());
    while (table.Slot[h] != 0) h = (h + 1) % Slots;
    table.Slot[h] = static_cast<uint8_t>(i + 1);
    table.Roles[static_cast<size_t>(Entries[i].Word)] = Entries[i].Roles;
  }
  return table;
}
constexpr Table Words = MakeTable();

// For each length below 16, the first letters (folded, a bit each) of the words the fast scan
// must see anywhere, and of those it must see where they begin a line.
struct BodyLeads {
  std::array<uint32_t, 16> Anywhere{};
  std::array<uint32_t, 16> LineFirst{};
  std::array<uint32_t, 16> Reserved{};
  std::array<uint32_t, 16> Any{};
};
constexpr BodyLeads MakeLeads() {
  BodyLeads leads;
  for (const Entry& entry : Entries) {
    const uint32_t bit = 1u << (entry.Text[0] & 31);
    if (entry.Roles & BodyWord) leads.Anywhere[entry.Text.size()] |= bit;
    if (entry.Roles & (BodyWord | LineWord)) leads.LineFirst[entry.Text.size()] |= bit;
    if (entry.Roles & (R | Visibility)) leads.Reserved[entry.Text.size()] |= bit;
    leads.Any[entry.Text.size()] |= bit;
  }
  return leads;
}
constexpr BodyLeads Leads = MakeLeads();

}  // namespace

Key KeywordOf(const char* text, size_t size) {
  if (size < 2 || size > Longest) return Key::None;
  if ((Leads.Any[size] & (1u << (text[0] & 31))) == 0) return Key::None;
  uint32_t h = HashOf(text, size);
  for (;;) {
    const uint8_t slot = Words.Slot[h];
    if (slot == 0) return Key::None;
    const Entry& entry = Entries[slot - 1];
    if (entry.Text.size() == size) {
      size_t i = 0;
      while (i < size && Lower(text[i]) == entry.Text[i]) ++i;
      if (i == size) return entry.Word;
    }
    h = (h + 1) % Slots;
  }
}

uint16_t RolesOf(Key word) { return Words.Roles[static_cast<size_t>(word)]; }

bool MayBeBodyWord(size_t size, char first, bool lineFirst) {
  if (size >= 16) return false;
  const uint32_t bit = 1u << (first & 31);
  return ((lineFirst ? Leads.LineFirst[size] : Leads.Anywhere[size]) & bit) != 0;
}

bool MayBeReserved(size_t size, char first) {
  return size < 16 && (Leads.Reserved[size] & (1u << (first & 31))) != 0;
}
