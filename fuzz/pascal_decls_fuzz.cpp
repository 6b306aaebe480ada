// Fuzzes the Pascal reader's rules of sections, types, class bodies and routines. The input's
// bytes steer a generator that writes a unit (its heading, interface sections of types,
// constants, variables and routines' headers, an implementation of routines with locals,
// nested routines and statements) with blanks, line ends and comments between its tokens, and
// notes as it writes the tags its rules declare. The reader's tags, with references wanted
// and without, must be exactly those, in order, with their kinds, scopes and lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "lang/pascal_reader.h"

namespace {

// Names that are modifiers somewhere, and so names everywhere the generator puts them.
const char* const ModifierNames[] = {"Read", "Write", "Index", "Default", "Stored", "Message",
                                     "Override", "Implements", "Forward"};

// Writes the source and its expected tags in one pass. Text grows in Put alone, which keeps Line
// in step with it, and Declare notes a tag just before it writes the name, so Tags is in source
// order. The grammar methods call each other downward from Unit. Each choice takes the next input
// byte, so adding or reordering a Pick changes what saved inputs generate.
struct Generator {
  explicit Generator(ByteReader& in) : In(in) {}
  ByteReader& In;
  std::string Text;
  uint64_t Line = 1;
  std::vector<std::string> Tags;
  int Count = 0;
  int Budget = 400;  // tokens of structure, so that an input's size bounds the text

  // A count of zero gives 0 and takes no byte, which also avoids a division by zero; a count of 1
  // gives 0 too but does take one.
  unsigned Pick(unsigned n) { return n == 0 ? 0 : In.Take() % n; }
  bool Chance() { return (In.Take() & 1) != 0; }
  // Asked before each optional item. Once the budget or the input is used up the loops stop, while
  // the closing words after them are still written, so the unit stays well formed.
  bool More() { return Budget-- > 0 && In.At < In.Size; }

  void Put(std::string_view s) {
    // Only LF counts, so the CR LF that Gap writes is one line end; the generator writes no CR
    // alone.
    for (char c : s)
      if (c == '\n') ++Line;
    Text += s;
  }
  // Between two tokens: blanks, a line end, a comment.
  void Gap() {
    // Four draws in ten give a plain blank. Every choice holds white space, so neighbouring words
    // never join. The comments contain text that looks like declarations: a reader that looked
    // inside them would report tags that Tags lacks.
    switch (Pick(10)) {
      case 0: Put("\n  "); break;
      case 1: Put(" { a comment\n  with procedure X; in it } "); break;
      case 2: Put(" (* type T = class *) "); break;
      case 3: Put(" // var v: Integer;\n"); break;
      case 4: Put("\t"); break;
      case 5: Put("\r\n"); break;
      default: Put(" "); break;
    }
  }
  // The gap goes before the token and nothing after it, so a Put that follows directly, as for a
  // dot, joins on to the token.
  void Word(std::string_view s) {
    Gap();
    Put(s);
  }
  // Numbered names are unique within an input because Count only grows. Modifier names can repeat,
  // and none of them begins with N, which Declare relies on.
  std::string NewName() {
    if (Pick(8) == 0) return ModifierNames[Pick(sizeof ModifierNames / sizeof *ModifierNames)];
    return "N" + std::to_string(Count++);
  }
  // A name that is declared here: its tag noted at its line.
  void Declare(const std::string& name, char kind, const std::string& scope, bool enumScope = false) {
    Gap();
    // Only modifier names are ever escaped. The & goes into the text but not into the tag, so the
    // reader has to report the bare name.
    const bool escaped = name[0] != 'N' && Pick(4) == 0;
    if (escaped) Put("&");
    // The form is kind, scope, name and line: "p N4 9" without a scope, "v N1.N2 7" for a member,
    // "e N1/N3 7" for a value of a named enumeration. TagsRead builds the same form, so the two
    // must change together.
    Tags.push_back(std::string(1, kind) + " " + scope + (scope.empty() ? "" : enumScope ? "/" : ".") +
                   name + " " + std::to_string(Line));
    Put(name);
  }
  // A name used: a reference, no tag.
  void Use() { Word(Pick(3) == 0 ? std::string("SysUtils.Format") : NewName()); }
  // A name declared where no tag is: a routine's local, a parameter.
  void Local() { Word(NewName()); }
  static std::string Within(const std::string& scope, const std::string& name) {
    return scope.empty() ? name : scope + "." + name;
  }

  // Writes the type after a colon. Owner is the name being declared, which becomes part of the
  // scope of an inline record's fields: field N1 in scope N0 puts them in N0.N1.
  void TypeExpression(const std::string& scope, const std::string& owner, bool tags, int depth) {
    switch (Pick(6)) {
      case 0:
        // Bounds the recursion through Fields: inline records nest at most three deep, and beyond
        // that a plain type name is written.
        if (depth >= 3) {
          Use();
          break;
        }
        Word("record");
        Fields(Within(scope, owner), tags, true, depth + 1);
        Word("end");
        break;
      case 1:
        Word("(");
        for (int i = 0, n = 1 + static_cast<int>(Pick(3)); i < n; ++i) {
          if (i > 0) Word(",");
          // An inline enumeration has no type name of its own, so its values are expected without
          // any scope, even inside a class or record.
          if (tags) Declare(NewName(), 'e', ""); else Local();
        }
        Word(")");
        break;
      case 2:
        Word("array"); Word("["); Word("0"); Word(".."); Word("9"); Word("]"); Word("of"); Use();
        break;
      case 3:
        Word("procedure"); Word("("); Use(); Word(":"); Use(); Word(")"); Word("of"); Word("object");
        break;
      default:
        Use();
        break;
    }
  }
  void Fields(const std::string& scope, bool tags, bool record, int depth = 0) {
    while (More() && Pick(3) != 0) {
      for (int i = 0, n = 1 + static_cast<int>(Pick(2)); i < n; ++i) {
        if (i > 0) Word(",");
        if (tags) Declare(NewName(), 'v', scope); else Local();
      }
      Word(":");
      // In a list such as "N1, N2: record" the fields of the record belong to the last name, N2.
      // LastName returns a copy, taken before the nested call adds more tags.
      TypeExpression(scope, Tags.empty() ? "" : LastName(), tags, depth);
      Word(";");
    }
    // The variant part comes after the fixed fields, and just in records, as Pascal requires.
    if (record && Pick(3) == 0) {
      Word("case");
      // Either "case N5: T of", where the selector is itself a field with a tag, or "case T of",
      // which declares nothing.
      if (Chance()) {
        if (tags) Declare(NewName(), 'v', scope); else Use();
        Word(":");
      }
      Use();
      Word("of");
      for (int i = 0, n = 1 + static_cast<int>(Pick(3)); i < n; ++i) {
        Word(std::to_string(i)); Word(":"); Word("(");
        // Fields in the arms of a variant part share the record's scope; an arm adds no level.
        if (tags) Declare(NewName(), 'v', scope); else Use();
        Word(":"); Use(); Word(")"); Word(";");
      }
    }
  }
  // The name of the last tag noted: the field whose record is written next.
  std::string LastName() {
    // For "v N0.N1 12" the last blank is at 7 and the last separator before it at 4, which leaves
    // the two characters "N1". Without a scope the blank after the kind letter serves as the
    // separator.
    const std::string& tag = Tags.back();
    const size_t end = tag.rfind(' ');
    size_t begin = tag.find_last_of("./ ", end - 1);
    return tag.substr(begin + 1, end - begin - 1);
  }

  // A routine's header; Avoid is its owner's name, which a nested routine's first header would
  // repeat only in another branch of conditional code.
  std::string Header(const std::string& scope, bool tags, bool inClass, const std::string& qualifier,
                     const std::string& avoid = "") {
    const unsigned kind = Pick(5);
    if (inClass && Pick(4) == 0) Word("class");
    const char* const words[] = {"procedure", "function", "constructor", "destructor", "operator"};
    // Operators are written only inside a class; elsewhere that draw becomes a procedure.
    // Constructors and destructors get the same tag kind, p, as procedures.
    Word(kind == 4 && !inClass ? "procedure" : words[kind]);
    std::string name = NewName();
    // Only a modifier name can be equal to Avoid, and the fresh numbered name cannot.
    if (name == avoid) name = "N" + std::to_string(Count++);
    if (!qualifier.empty()) Word(qualifier), Put(".");
    // A method's body in the implementation takes its scope from the qualifier: "N3.N4" is
    // expected as N4 in N3.
    if (tags) Declare(name, kind == 1 ? 'f' : kind == 4 && inClass ? 'o' : 'p', qualifier.empty() ? scope : qualifier);
    else Local();
    if (Chance()) {
      Word("("); Word("const"); Local(); Word(":"); Use(); Word(";"); Word("var"); Local(); Word(")");
    }
    if (kind == 1 || (kind == 4 && inClass)) Word(":"), Use();
    Word(";");
    if (Chance()) Word(inClass ? "virtual" : "overload"), Word(";");
    return name;
  }

  void ClassBody(const std::string& scope, int depth) {
    // Whether a bare field list may come next: at the start of the body or after a visibility
    // word. After other members it needs "var" first, or following a const section, for instance,
    // the fields would read as more constants.
    bool fieldsAllowed = true;
    while (More() && Pick(4) != 0) {
      switch (Pick(7)) {
        case 0:
          Word(Pick(2) == 0 ? "private" : "public");
          fieldsAllowed = true;
          break;
        case 1:
          if (!fieldsAllowed) Word("var");
          Fields(scope, true, false);
          break;
        case 2:
          Header(scope, true, true, "");
          fieldsAllowed = false;
          break;
        case 3:
          Word("property");
          if (Pick(4) == 0) {  // republished: a reference
            Use();
          } else {
            Declare(NewName(), 'r', scope);
            if (Chance()) Word("["), Use(), Word(":"), Use(), Word("]");
            Word(":"); Use(); Word("read"); Use(); Word("write"); Use();
          }
          Word(";");
          if (Pick(4) == 0) Word("default"), Word(";");
          fieldsAllowed = false;
          break;
        case 4:
          Word("const");
          Declare(NewName(), 'k', scope);
          Word("="); Word("1"); Word(";");
          fieldsAllowed = false;
          break;
        case 5:
          // Limits how deep classes nest in one another, since TypeDeclaration calls back into
          // ClassBody.
          if (depth < 3) {
            Word("type");
            TypeDeclaration(scope, depth + 1);
          }
          fieldsAllowed = false;
          break;
        default:
          Word("class"); Word("var");
          Declare(NewName(), 'v', scope);
          Word(":"); Use(); Word(";");
          fieldsAllowed = false;
          break;
      }
    }
  }

  void TypeDeclaration(const std::string& scope, int depth) {
    const std::string name = NewName();
    const unsigned kind = Pick(10);
    // A class heading closed at once by a semicolon declares no tag. Local draws a name of its own
    // here, so the one drawn above is dropped.
    if (kind == 1) {  // a forward class
      Local();
      Word("="); Word(Pick(2) == 0 ? "class" : "interface"); Word(";");
      return;
    }
    // Classes, interfaces and generic classes are c, everything else t. That includes "class of"
    // (kind 2), although it too starts with the word class.
    const char tag = kind == 0 || kind == 7 || kind == 8 ? 'c' : 't';
    // The word is optional, so both "generic N1<T>" and "N1<T>" occur, with the same tag.
    if (kind == 8 && Chance()) Word("generic");
    Declare(name, tag, scope);
    if (kind == 8) Word("<"), Use(), Word(">");
    Word("=");
    const std::string inner = Within(scope, name);
    switch (kind) {
      case 0: case 8:
        Word("class");
        if (Chance()) Word("("), Use(), Word(")");
        ClassBody(inner, depth);
        Word("end");
        break;
      case 2:
        Word("class"); Word("of"); Use();
        break;
      case 3:
        if (Chance()) Word("packed");
        Word("record");
        Fields(inner, true, true);
        Word("end");
        break;
      case 4:
        Word("(");
        for (int i = 0, n = 1 + static_cast<int>(Pick(4)); i < n; ++i) {
          if (i > 0) Word(",");
          // Unlike those of an inline enumeration, these values have the type as their scope, with
          // a slash: "e N1/N2".
          Declare(NewName(), 'e', inner, true);
          if (Pick(3) == 0) Word("="), Word(std::to_string(i));
        }
        Word(")");
        break;
      case 5: {
        // None of these forms declares anything beyond the type's name. The range and specialize
        // need more words after them, string[9] is complete, and the rest take a type name.
        const char* const forms[] = {"^", "set of", "type", "1..", "string[9]", "specialize"};
        const unsigned form = Pick(6);
        Word(forms[form]);
        if (form == 3) Word("9");
        else if (form == 4) {}
        else if (form == 5) Use(), Word("<"), Use(), Word(">");
        else Use();
        break;
      }
      case 6:
        Word("procedure"); Word("("); Use(); Word(":"); Use(); Word(")"); Word("of"); Word("object");
        // The calling convention follows a semicolon of its own, so the reader must take cdecl as
        // part of this type and not as the next type's name.
        Word(";");
        Word("cdecl");
        break;
      case 7:
        Word("interface");
        if (Chance()) Word("['{0-1}']");
        while (More() && Chance()) Header(inner, true, true, "");
        Word("end");
        break;
      default:
        // The enumeration inside the set is unnamed, so its values have no scope.
        Word("set"); Word("of"); Word("(");
        Declare(NewName(), 'e', "");
        Word(","); Declare(NewName(), 'e', "");
        Word(")");
        break;
    }
    Word(";");
  }

  // Statements declare nothing, so any tag read from them is an error. The blocks test that the
  // reader pairs each "end" rightly, as "case" and "try" close with one but have no "begin". Past
  // depth 4 nested blocks stay empty.
  void Statements(int depth) {
    while (More() && Pick(3) != 0) {
      switch (Pick(8)) {
        case 0: Use(); Word(":="); Use(); Word("+"); Word("'it''s'"); Word(";"); break;
        case 1: Use(); Word("("); Use(); Word(","); Word("#13"); Word(")"); Word(";"); break;
        case 2:
          Word("if"); Use(); Word("then"); Word("begin");
          if (depth < 4) Statements(depth + 1);
          Word("end"); Word(";");
          break;
        case 3:
          Word("case"); Use(); Word("of"); Word("1"); Word(":"); Use(); Word(";"); Word("else"); Use();
          Word(";"); Word("end"); Word(";");
          break;
        case 4:
          Word("try");
          if (depth < 4) Statements(depth + 1);
          Word(Chance() ? "finally" : "except"); Use(); Word(";"); Word("end"); Word(";");
          break;
        // Inside asm, "begin" is an operand and opens no block; a reader that counted it would
        // wait for one "end" too many.
        case 5: Word("asm"); Word("mov"); Word("eax"); Word(","); Word("begin"); Word("end"); Word(";"); break;
        case 6: Word("repeat"); Use(); Word(";"); Word("until"); Use(); Word(";"); break;
        default: Use(); Word("."); Word("Read"); Word(";"); break;
      }
    }
  }

  // Writes a routine with its body. Qualifier is the class of a method, or empty; it need not name
  // a class declared in the interface. Owner is passed on to Header as the name to avoid.
  void Routine(const std::string& qualifier, int depth, const std::string& owner = "") {
    const std::string name = Header("", true, false, qualifier, owner);
    // Only an outermost routine without a qualifier may be forward, and it then has no locals or
    // body.
    if (depth == 0 && qualifier.empty() && Pick(5) == 0) {
      Word("forward"); Word(";");
      return;
    }
    while (More() && Pick(3) == 0) {  // locals: no tags
      switch (Pick(4)) {
        case 0: Word("var"); Local(); Word(","); Local(); Word(":"); Use(); Word(";"); break;
        case 1: Word("const"); Local(); Word("="); Word("1"); Word(";"); break;
        case 2:
          Word("type"); Local(); Word("="); Word("record"); Local(); Word(":"); Use(); Word(";"); Word("end");
          Word(";");
          break;
        default:
          // A nested routine, unlike the other locals, does get a tag, and without a scope: its
          // owner's name is not part of it.
          if (depth < 3) Routine("", depth + 1, name);
          break;
      }
    }
    Word(Pick(6) == 0 ? "asm" : "begin");
    // Finds out which word was just written by looking at the end of Text, which works because
    // Word adds nothing after the token. The size test keeps the subtraction from wrapping.
    if (Text.size() >= 3 && Text.compare(Text.size() - 3, 3, "asm") == 0) {
      Word("mov"); Word("eax"); Word(","); Word("ebx");
    } else {
      Statements(0);
    }
    Word("end");
    Word(";");
  }

  void Unit() {
    Word("unit");
    const std::string name = NewName();
    Declare(name, 'u', "");
    if (Pick(3) == 0) {
      Put(".");
      const std::string part = NewName();
      Put(part);
      // The unit's tag was noted with the first part only, so it is rewritten with the line kept:
      // "u N0 2" becomes "u N0.N1 2".
      Tags.back() = "u " + name + "." + part + Tags.back().substr(Tags.back().rfind(' '));
    }
    Word(";"); Word("interface");
    if (Chance()) Word("uses"), Use(), Word(","), Use(), Word(";");
    while (More() && Pick(5) != 0) {
      switch (Pick(4)) {
        case 0:
          Word("type");
          while (More() && Chance()) TypeDeclaration("", 0);
          // One type is written whatever the loop did, so the section is never empty.
          TypeDeclaration("", 0);
          break;
        case 1:
          Word(Chance() ? "const" : "resourcestring");
          Declare(NewName(), 'k', "");
          if (Chance()) Word(":"), Use();
          Word("="); Word("'s'"); Word(";");
          break;
        case 2:
          Word(Chance() ? "var" : "threadvar");
          Fields("", true, false);
          // Fields may write nothing, so this variable makes sure that the section has one.
          Declare(NewName(), 'v', "");
          Word(":"); Use(); Word(";");
          break;
        default:
          Header("", true, false, "");
          break;
      }
    }
    Word("implementation");
    while (More() && Pick(4) != 0) Routine(Chance() ? NewName() : "", 0);
    if (Chance()) Word("initialization"), Statements(0);
    Word("end");
    Put(".");
  }
};

// Reads the whole text as one block and gives the tags in Declare's form. The reader is shared
// between calls, so anything that StartPascal left over from an earlier text would show up as a
// difference.
std::vector<std::string> TagsRead(const std::string& text, bool refs) {
  static PascalReader reader;
  std::vector<std::string> tags;
  ReaderSink sink;
  // The lambda captures nothing and reaches the vector through Context, which must therefore point
  // to it before reading starts.
  sink.Tag = [](void* context, const Found& found) {
    std::string text(1, found.Kind);
    text += ' ';
    if (!found.Scope.empty())
      text += std::string(found.Scope) + (found.ScopeIs == ScopeKind::Enum ? "/" : ".");
    static_cast<std::vector<std::string>*>(context)->push_back(
        text + std::string(found.Name) + " " + std::to_string(found.Line));
  };
  // Null asks for no references. When they are wanted they are dropped on arrival, since only
  // their effect on the tags is under test.
  sink.Reference = refs ? [](void*, const Found&) {} : nullptr;
  sink.Context = &tags;
  StartPascal(reader, sink);
  ReadPascal(reader, text.data(), text.size());
  EndPascal(reader);
  return tags;
}

std::string Listed(const std::vector<std::string>& tags) {
  std::string text;
  for (const std::string& tag : tags) text += "  " + Printable(tag) + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  Generator generator(input);
  generator.Unit();
  // Printed before the checks, so that the source and expected tags are seen even when a check
  // aborts. Any value of the variable turns it on.
  if (std::getenv("PASCAL_DECLS_SHOW") != nullptr)
    std::fprintf(stderr, "%s\n%s", generator.Text.c_str(), Listed(generator.Tags).c_str());
  const std::vector<std::string> quiet = TagsRead(generator.Text, false);
  FUZZ_CHECK(quiet == generator.Tags, "source:\n" + generator.Text + "\nexpected:\n" +
                                          Listed(generator.Tags) + "read:\n" + Listed(quiet));
  const std::vector<std::string> loud = TagsRead(generator.Text, true);
  // Compared with the quiet reading, which already equals the expected tags, so a failure here
  // means that asking for references changed the tags.
  FUZZ_CHECK(loud == quiet, "with references:\n" + Listed(loud) + "without:\n" + Listed(quiet));
  return 0;
}
