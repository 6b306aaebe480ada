// The words of Clipper and Harbour as the xBase reader tells them: what a word at the start of
// a statement begins, and which words are keywords later in one. Letter case never matters;
// a word may be cut short to as many letters as the compiler or the preprocessor accepts
// (FUNCTION to FUNC, PROCEDURE to PROC, a standard command's words to four), while the words
// of Harbour's classes (CLASS, METHOD, VAR, ...) are whole, as hbclass.ch's rules match them.
#pragma once

#include <cstdint>
#include <string_view>

// What a statement's first word begins.
enum class XStart : uint8_t {
  None,  // no statement word: the word is a name
  Function,
  Procedure,
  Static,
  Init,
  Exit,
  Thread,
  Class,
  Create,      // CREATE, whole: CREATE CLASS
  EndClass,
  End,
  Method,
  Member,      // DATA VAR CLASSDATA CLASSVAR EXPORT PROTECT HIDDEN: variables of a class
  Message,     // ACCESS ASSIGN MESSAGE
  MethodLike,  // CLASSMETHOD CONSTRUCTOR DELEGATE
  Destructor,
  Sync,
  Error,
  On,
  Friend,
  Operator,
  ScopeLabel,  // EXPORTED: VISIBLE: PROTECTED:
  Do,
  Text,
  Note,
  Control,        // IF WHILE RETURN ...: an expression follows
  ControlClause,  // FOR BEGIN RECOVER WITH ...: an expression with clause words
  Declaration,    // LOCAL PRIVATE PUBLIC MEMVAR FIELD PARAMETERS REQUEST ...
  Command,        // the standard commands: USE SET SKIP REPLACE ...
};

// The groups of statements in which a word inside a statement is a keyword.
enum : uint8_t {
  ControlWords = 1,  // TO STEP EACH IN WITH AS ...: in every statement begun by a keyword
  CommandWords = 2,  // ALIAS NEW SHARED PICTURE ...: in the standard commands
  ClassWords = 4,    // INIT READONLY INLINE INHERIT ...: in the statements of classes
};

// Up to this many letters a word may be a keyword.
inline constexpr size_t MaxKeyword = 16;

// The statement word that Word is, at a statement's start.
XStart StartWordOf(std::string_view word);
// Whether a statement begun by Word may hold a tag: whether its first two letters are those of
// a statement word that declares (FUNCTION, CLASS, METHOD, VAR, #define's NOTE...). A quick
// look for readers that want tags only; StartWordOf tells the rest.
bool MayBeginTag(std::string_view word);
// The groups in which Word is a keyword inside a statement (0: none).
uint8_t ClauseGroupsOf(std::string_view word);
// Whether Word names a type after AS (NUMERIC, CHARACTER, ...; CLASS takes a class name next).
bool IsTypeWord(std::string_view word);
// Whether Word is a keyword wherever it stands: NIL, IIF, QSELF, SELF.
bool IsAlwaysKeyword(std::string_view word);
// Whether Word between two dots is a literal or an operator: .T. .F. .Y. .N. .AND. .OR. .NOT.
bool IsDotWord(std::string_view word);
// Whether Word is Keyword (upper case) whole, in any letter case.
bool IsWord(std::string_view word, std::string_view keyword);
// Whether Word is Keyword (upper case) or cut short to no fewer than Least letters.
bool IsWordCut(std::string_view word, std::string_view keyword, size_t least);
