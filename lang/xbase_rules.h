// The statement rules of the xBase reader: what each word of a statement is, given the words
// before it (a routine's, class's or member's name: a tag; a keyword; or a reference), which
// class the statements stand in, and what a statement asks of the text after it (a text
// stream, a dump section of C). The reader's lexer hands it the words and other tokens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/c_kept_name.h"

struct XbaseReader;

enum class XStep : uint8_t {
  First,           // the statement's first word next
  Name,            // a routine's name next
  Qualified,       // after STATIC, INIT or EXIT: FUNCTION or PROCEDURE next, or a variable
  ClassName,       // after CLASS: the class's name, or a member word within a class
  CreateClass,     // after CREATE: CLASS next
  ClassRest,       // after a class's name: its clauses
  ClassFunction,   // after FUNCTION in a class's statement: the class function's name
  MethodFirst,     // after METHOD: FUNCTION or PROCEDURE, or the method's name
  MethodName,      // the method's name, or its class before ':'
  MethodScope,     // a class's name before ':' read: the ':' next
  MethodScoped,    // METHOD Cls: read: the method's name next
  Members,         // a member's name next
  AfterMember,     // after a member's name: ',' and the next, or its clauses
  SeekClass,       // the words of a held tag's statement: CLASS and its class may come
  ClassOfTag,      // after CLASS in a held tag's statement: the class's name next
  DoNext,          // after DO: WHILE, CASE, or the procedure's name
  EndNext,         // after END: what ends
  SyncNext,        // after SYNC: METHOD, or CLASS METHOD
  SyncClass,       // after SYNC CLASS: METHOD
  ErrorNext,       // after ERROR: HANDLER
  OnNext,          // after ON: ERROR
  OnErrorNext,     // after ON ERROR: the method's name, or FUNCTION
  TextNext,        // after TEXT: TO or INTO begins a text stream
  ThreadNext,      // after THREAD: STATIC
  Rest,            // keywords and references only
  Directive,       // after '#': the directive's word
  DirectiveName,   // after #define, #command, ...: the name it defines
  PragmaWord,      // after #pragma: its word
  DirectiveRest,   // the rest of a directive: nothing at all
};

// Which words inside a statement are keywords.
enum class XKind : uint8_t {
  Expression,  // only those of every expression (NIL, IIF, .AND., ...)
  Control,     // and TO, STEP, IN, WITH, AS, ...
  Command,     // and the standard commands' clause words
  Class,       // and the class words
  Directive,   // none: no word of a directive line is handed on but its tag
};

// What the tag held at the queue's head becomes once its statement ends without a CLASS
// clause.
enum class XHeld : uint8_t {
  None,
  Method,     // a method of the class declared last in the source, if any
  Access,     // ACCESS, ASSIGN, MESSAGE: no tag, a reference
  Procedure,  // a procedure
  Class,      // the class, of file scope if STATIC came
};

struct XbaseRules {
  XStep Step = XStep::First;
  XKind Kind = XKind::Expression;
  XHeld Held = XHeld::None;
  XHeld HoldAs = XHeld::Method;  // what a member named outside a class's body is held as
  char TagKind = 0;      // the kind of the routine or member whose name comes next
  bool FileScope = false;
  bool ClassStatic = false;  // STATIC in a class's statement
  bool AfterAs = false;      // the last word was AS: a type's name may come
  bool Skip = false;         // no tag can come in the rest of the statement, and nobody wants
                             // references: its words need no reading
  bool StreamNext = false;   // a text stream begins on the next line
  bool DumpNext = false;     // a dump section of C begins on the next line
  bool InClass = false;      // within CLASS ... ENDCLASS
  int Depth = 0;             // brackets open in the statement
  size_t ClassLength = 0;
  size_t LastClassLength = 0;
  size_t ScopeLength = 0;
  char ClassName[MaxName];  // of the class whose body the statements are in
  char LastClass[MaxName];  // the class declared last: methods after its ENDCLASS are its
  char Scope[MaxName];      // METHOD Scope:Name
};

// The word held by the reader is complete and the first byte after it known.
void RulesWord(XbaseReader& reader);
// Tags only: whether the statement that the word just read begins can hold no tag whatever
// follows it (RETURN, LOCAL, a name), so that its rest is passed over unread.
bool RulesPassOver(XbaseReader& reader);
// A token other than a word: a byte of an operator or bracket, '"' for a string, '0' for a
// number.
void RulesToken(XbaseReader& reader, char token);
// The statement has ended.
void RulesEnd(XbaseReader& reader);
