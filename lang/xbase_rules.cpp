/*
 * Reads one statement at a time as a small state machine: RulesWord takes each word, RulesToken
 * each other token, and RulesEnd closes the statement and resets its state. Step says what the
 * next word is taken for, and Kind which clause words count as keywords. A tag that a later clause
 * may still change waits in the queue with the references behind it, until Release gives it a
 * class or FlushHeld sends it on without one. InClass, ClassName and LastClass outlast the
 * statement, so a class's line decides how later METHOD and VAR lines are tagged.
 */
#include "lang/xbase_rules.h"

#include <cstring>
#include <string_view>

#include "lang/xbase_keywords.h"
#include "lang/xbase_reader.h"

namespace {

// The view borrows its bytes, so a name needed by a later word or statement must be copied with
// Keep.
std::string_view WordOf(const XbaseReader& r) { return KeptText(r.Word, r.Block); }

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

std::string_view View(const char* text, size_t length) { return std::string_view(text, length); }

// Copies with no check of room, so callers rule out Word.TooLong first. LastClass, for one, is
// read long after the class's own line.
void Keep(char* to, size_t& length, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  length = text.size();
}

// Whether the bytes after a statement's first word make it a name, whatever it spells:
// assigned to, indexed, sent a message, aliased.
bool UsedAsName(const XbaseReader& r) {
  // Next is the first byte after the word and Next2 the one after it. "Count += 1" has '+' and
  // '=', so Count is a name, while "Skip -1" has '-' and '1', so Skip stays a command. A '(' is
  // left to FirstWord, which treats calls by the kind of word.
  switch (r.Next) {
    case ':':
      return r.Next2 != ':';  // IF ::lReady: a keyword and a message to Self
    case '=':
    case '[':
      return true;
    case '+':
      return r.Next2 == '=' || r.Next2 == '+';
    case '-':
      return r.Next2 == '=' || r.Next2 == '-' || r.Next2 == '>';
    case '*':
    case '/':
    case '%':
    case '^':
      return r.Next2 == '=';
    default:
      return false;
  }
}

// Kind 0 marks a reference, which is dropped when the sink takes none; other kinds are tags.
void Deliver(XbaseReader& r, const Found& found) {
  if (found.Kind != 0)
    r.Sink.Tag(r.Sink.Context, found);
  else if (r.Sink.Reference != nullptr)
    r.Sink.Reference(r.Sink.Context, found);
}

// The held tag's statement gave it no class: what it becomes without one.
void FlushHeld(XbaseReader& r) {
  XbaseRules& x = r.Rules;
  if (!QueueEmpty(r.Queue)) {
    switch (x.Held) {
      // A method falls back on LastClass, which ENDCLASS doesn't clear and which is empty before
      // the first class. An Access name without a class is no tag, so it goes on as kind 0.
      case XHeld::Method:
        FlushQueue(r.Queue, r.Sink, 'm', View(x.LastClass, x.LastClassLength), false);
        break;
      case XHeld::Access:
        FlushQueue(r.Queue, r.Sink, 0, {}, false);
        break;
      case XHeld::Procedure:
        FlushQueue(r.Queue, r.Sink, 'p', {}, x.FileScope);
        break;
      case XHeld::Class:
      case XHeld::None:
        FlushQueue(r.Queue, r.Sink, 'c', {}, x.ClassStatic);
        break;
    }
  }
  x.Held = XHeld::None;
}

// Hands on the word as Kind (0: a reference, when wanted), behind a held tag if there is one.
void HandOn(XbaseReader& r, char kind, std::string_view scope = {}, bool fileScope = false) {
  // Overlong words end here, so callers may hand on a word and move to the next step without
  // testing its length.
  if (r.Word.TooLong || (kind == 0 && r.Sink.Reference == nullptr)) return;
  Found found = FoundOf(r.Word, r.Track, r.Block, kind);
  found.Scope = scope;
  if (!scope.empty()) found.ScopeIs = ScopeKind::Class;
  found.FileScope = fileScope;
  if (!QueueEmpty(r.Queue)) {
    // References wait behind the held tag as far as there is room, keeping room for the one tag
    // that may come after it (a class's function); the held tag is the same whether or not
    // references are wanted, and a reference past the room is lost.
    if (QueueFits(r.Queue, found, kind == 0 ? MaxName + MaxHead : 0)) {
      QueueFound(r.Queue, found);
      return;
    }
    if (kind == 0) return;
    // A tag that doesn't fit sends the held one out first, which keeps the tags in the source's
    // order.
    FlushHeld(r);
  }
  Deliver(r, found);
}

// Holds the word back as a tag of Kind whose class the rest of its statement may give.
void Hold(XbaseReader& r, char kind, XHeld rule) {
  if (r.Word.TooLong) return;
  // The queue must be empty here, so that the new tag stands at its head with later references
  // behind it.
  FlushHeld(r);
  Found found = FoundOf(r.Word, r.Track, r.Block, kind);
  QueueFound(r.Queue, found);  // an empty queue holds any name and head
  r.Rules.Held = rule;
}

// CLASS Scope came after the held tag: it goes on as a method of Scope.
void Release(XbaseReader& r, std::string_view scope) {
  XbaseRules& x = r.Rules;
  if (x.Held == XHeld::Class) {
    FlushHeld(r);
    return;
  }
  // Whatever the tag was held as, a CLASS clause makes it a method and drops its file scope:
  // STATIC PROCEDURE Go CLASS TFoo gives a method Go of TFoo, not a procedure.
  FlushQueue(r.Queue, r.Sink, 'm', scope, false);
  x.Held = XHeld::None;
}

// The result is a mask for ClauseGroupsOf. With 0 no clause word is a keyword, so in "nTo := Alias
// + New" both Alias and New are references.
uint8_t GroupsOf(XKind kind) {
  switch (kind) {
    case XKind::Expression:
    case XKind::Directive:
      return 0;
    case XKind::Control:
      return ControlWords;
    case XKind::Command:
      return ControlWords | CommandWords;
    case XKind::Class:
      return ControlWords | ClassWords;
  }
  return 0;
}

// Whether the word is a keyword where it stands.
bool IsKeyword(XbaseReader& r, std::string_view w) {
  XbaseRules& x = r.Rules;
  const bool afterAs = x.AfterAs;
  // The mark holds for one word. This function changes AfterAs and may change Kind, so it must be
  // asked once for each word.
  x.AfterAs = false;
  if (r.Word.TooLong || r.Before == ':' || r.Before == '&') return false;  // a message, a macro
  // Both dots must touch the word: in "x .AND. y" Before and Next are '.' and no blank follows
  // AND.
  if (r.Before == '.' && r.Next == '.' && !r.BlankAfter && IsDotWord(w)) return true;
  if (afterAs && IsTypeWord(w)) return true;
  if (IsAlwaysKeyword(w)) return true;
  if (r.Next == '(' && IsWord(w, "IF")) return true;
  if (r.Next == '-' && r.Next2 == '>' &&
      (IsWordCut(w, "FIELD", 4) || IsWordCut(w, "_FIELD", 4) || IsWordCut(w, "MEMVAR", 4)))
    return true;
  const uint8_t groups = ClauseGroupsOf(w) & GroupsOf(x.Kind);
  if (groups == 0) return false;
  // A command's word right before '(' is a function called: Date(), Time().
  if (groups == CommandWords && r.Next == '(' && !r.BlankAfter) return false;
  // SeekClass reads this mark too, so that the CLASS of "AS CLASS TBar" isn't taken for the
  // method's class clause.
  if (IsWord(w, "AS") || (x.Kind == XKind::Class && IsWord(w, "TYPE"))) x.AfterAs = true;
  if (x.Kind == XKind::Class && (IsWord(w, "INLINE") || IsWord(w, "BLOCK")))
    x.Kind = XKind::Expression;  // code follows
  return true;
}

// The word is a keyword or a reference.
void Classify(XbaseReader& r) {
  // IsKeyword runs even when no references are wanted, because it keeps AfterAs for SeekClass.
  if (!IsKeyword(r, WordOf(r))) HandOn(r, 0);
}

// A statement that stops here, its first word a keyword (or a name, if Name).
void Stop(XbaseReader& r, XKind kind, bool name) {
  r.Rules.Kind = kind;
  r.Rules.Step = XStep::Rest;
  if (name) HandOn(r, 0);
}

// A statement of an expression, its first word a name or a keyword of expressions (Self,
// FIELD->).
void Expression(XbaseReader& r) {
  // Kind is set before the word is classified, since it decides which clause words are keywords.
  // Unlike Stop with a name, this still lets the word be a keyword.
  Stop(r, XKind::Expression, false);
  Classify(r);
}

// A method's (or member's) name: of the class whose body this is, or held for its statement's
// CLASS clause.
void MemberTag(XbaseReader& r, XHeld rule) {
  XbaseRules& x = r.Rules;
  // In a class body the class is known, so the tag goes out at once and a comma may bring another.
  // Elsewhere one name is held while the rest of the statement is searched for CLASS.
  if (x.InClass) {
    HandOn(r, x.TagKind, View(x.ClassName, x.ClassLength));
    x.Step = XStep::AfterMember;
  } else {
    Hold(r, x.TagKind, rule);
    x.Step = XStep::SeekClass;
  }
}

void FirstWord(XbaseReader& r, std::string_view w) {
  XbaseRules& x = r.Rules;
  // An overlong word can't begin a declaration, so it takes the path of an expression, where
  // HandOn drops it.
  const XStart start = r.Word.TooLong ? XStart::None : StartWordOf(w);
  if (start == XStart::None) return Expression(r);
  const bool label = start == XStart::ScopeLabel || IsWord(w, "EXPORT") || IsWord(w, "HIDDEN") ||
                     IsWord(w, "PROTECT");
  // Tested before UsedAsName, which would take the ':' of "HIDDEN:" for a message sent to a
  // variable.
  if (label && r.Next == ':') return Stop(r, XKind::Class, false);  // HIDDEN:
  if (UsedAsName(r)) return Expression(r);
  // The declaring forms need another word next. This is what keeps "FUNCTION := 1" and a bare
  // FUNCTION from giving a tag.
  const bool name = IsNameStart(r.Next);
  const bool call = r.Next == '(';
  // A declaring word with no name after it: a function of that name called, or a keyword
  // standing alone.
  const auto alone = [&](XKind kind) { Stop(r, call ? XKind::Expression : kind, call); };
  x.Kind = XKind::Class;
  switch (start) {
    case XStart::Function:
    case XStart::Procedure:
      if (!name) return alone(XKind::Control);
      x.TagKind = start == XStart::Function ? 'f' : 'p';
      x.Step = XStep::Name;
      return;
    case XStart::Static:
    case XStart::Init:
    case XStart::Exit:
      if (!name) return alone(XKind::Control);
      // Set before it is known that a routine follows; Qualified clears it again for "STATIC x :=
      // 1".
      x.FileScope = start == XStart::Static;
      x.Kind = XKind::Control;
      x.Step = XStep::Qualified;
      return;
    case XStart::Class:
      if (!name) return alone(XKind::Class);
      x.Step = XStep::ClassName;
      return;
    case XStart::Create:
      if (!name) return alone(XKind::Command);
      x.Kind = XKind::Command;
      x.Step = XStep::CreateClass;
      return;
    case XStart::EndClass:
      // LastClass stays, so a METHOD line after ENDCLASS still finds its class.
      x.InClass = false;
      return Stop(r, XKind::Class, false);
    case XStart::End:
      x.Kind = XKind::Control;
      x.Step = name ? XStep::EndNext : XStep::Rest;
      return;
    case XStart::Method:
      if (!name) return alone(XKind::Class);
      x.TagKind = 'm';
      x.HoldAs = XHeld::Method;
      x.Step = XStep::MethodFirst;
      return;
    case XStart::Member:
      // Outside a class body VAR gives no tag, and its names are read as references.
      if (!name || !x.InClass) return alone(XKind::Class);
      x.TagKind = 'v';
      x.Step = XStep::Members;
      return;
    case XStart::Message:
    case XStart::MethodLike:
    case XStart::Destructor:
      if (!name) return alone(XKind::Class);
      x.TagKind = 'm';
      // The difference shows outside a class body: without a CLASS clause a name held as Access is
      // no tag, one held as Method still is.
      x.HoldAs = start == XStart::Message ? XHeld::Access : XHeld::Method;
      x.Step = XStep::Members;
      return;
    case XStart::Sync:
    case XStart::Error:
    case XStart::On:
      if (!name) return alone(XKind::Class);
      x.Step = start == XStart::Sync    ? XStep::SyncNext
               : start == XStart::Error ? XStep::ErrorNext
                                        : XStep::OnNext;
      return;
    case XStart::Friend:
    case XStart::Operator:
    case XStart::ScopeLabel:
      return Stop(r, XKind::Class, false);
    case XStart::Do:
      x.Kind = XKind::Command;
      x.Step = name ? XStep::DoNext : XStep::Rest;
      return;
    case XStart::Text:
      if (call) return Stop(r, XKind::Expression, true);
      x.Kind = XKind::Command;
      x.Step = name ? XStep::TextNext : XStep::Rest;
      // TEXT alone in its statement
      if (r.Next == '\n' || r.Next == ';') x.StreamNext = true;
      return;
    case XStart::Control:
      return Stop(r, XKind::Expression, false);
    case XStart::Thread:
      x.Kind = XKind::Control;
      x.Step = name ? XStep::ThreadNext : XStep::Rest;
      return;
    // Control keeps the ControlWords group for the rest of the statement, while the Expression
    // kind of XStart::Control above has no clause words at all.
    case XStart::ControlClause:
    case XStart::Declaration:
      return Stop(r, XKind::Control, false);
    case XStart::Command:
      // Set( _SET_EXACT, .T. ) is a function's call; USE ( cFile ) the command.
      if (call && !r.BlankAfter) return Stop(r, XKind::Expression, true);
      return Stop(r, XKind::Command, false);
    case XStart::Note:
    case XStart::None:
      return Stop(r, XKind::Expression, true);
  }
}

// A member word after CLASS in a class's body: CLASS VAR x, CLASS METHOD y.
char ClassMemberKind(std::string_view w, bool& member) {
  // There are two answers: member tells a member word from a class's own name, and the result is
  // the tag's kind. PROPERTY and its like set member but return 0, so CLASS PROPERTY x tags
  // nothing and opens no class.
  member = true;
  if (IsWord(w, "VAR") || IsWord(w, "DATA") || IsWord(w, "CLASSDATA") || IsWord(w, "CLASSVAR"))
    return 'v';
  if (IsWord(w, "METHOD") || IsWord(w, "MESSAGE") || IsWord(w, "ACCESS") || IsWord(w, "ASSIGN"))
    return 'm';
  member = IsWord(w, "PROPERTY") || IsWord(w, "THREADVAR") || IsWord(w, "CONST") ||
           IsWord(w, "TYPE");
  return 0;
}

// Tells the words that may follow END, as in END SEQUENCE, so that EndNext doesn't hand them on as
// references.
bool IsEndWord(std::string_view w) {
  return (ClauseGroupsOf(w) & ControlWords) != 0 || IsWord(w, "IF") || IsWord(w, "DO") ||
         IsWordCut(w, "SWITCH", 4) || IsWord(w, "TRY");
}

// Four letters of a directive are enough, so "#defi SHORT" defines SHORT.
bool IsDefiningDirective(std::string_view w) {
  for (std::string_view directive :
       {"DEFINE", "TRANSLATE", "XTRANSLATE", "YTRANSLATE", "COMMAND", "XCOMMAND", "YCOMMAND"})
    if (IsWordCut(w, directive, 4)) return true;
  return false;
}

}  // namespace

// Before, Next, Next2 and BlankAfter must be set for the word, since the choices below look at the
// bytes on both sides of it.
void RulesWord(XbaseReader& r) {
  XbaseRules& x = r.Rules;
  const std::string_view w = WordOf(r);
  const bool name = IsNameStart(r.Next);
  switch (x.Step) {
    case XStep::First:
      FirstWord(r, w);
      break;
    case XStep::Name:
      if (x.TagKind == 'p') {  // PROCEDURE Go() CLASS TFoo is a method
        Hold(r, 'p', XHeld::Procedure);
        x.Step = XStep::SeekClass;
      } else {
        HandOn(r, x.TagKind, {}, x.FileScope);
        x.Step = XStep::Rest;
      }
      break;
    case XStep::Qualified:
      if (name && (IsWordCut(w, "FUNCTION", 4) || IsWordCut(w, "PROCEDURE", 4))) {
        x.TagKind = w[0] == 'f' || w[0] == 'F' ? 'f' : 'p';
        x.Kind = XKind::Class;
        x.Step = XStep::Name;
      } else {
        // No routine follows, so the file scope taken from STATIC is dropped and the word is read
        // like any other.
        x.FileScope = false;
        x.Step = XStep::Rest;
        Classify(r);
      }
      break;
    case XStep::ClassName: {
      bool member = false;
      const char kind = ClassMemberKind(w, member);
      if (member) {
        x.TagKind = kind;
        x.HoldAs = kind == 'm' ? XHeld::Method : XHeld::Access;
        // The names are tagged when a class is open, the word has a tag kind and a name follows;
        // otherwise the rest gives references.
        x.Step = kind != 0 && x.InClass && name ? XStep::Members : XStep::Rest;
      } else if (!r.Word.TooLong) {
        // The class is held although its name is known, because STATIC may still come: "CLASS TFoo
        // FROM TBase STATIC" has file scope.
        Hold(r, 'c', XHeld::Class);
        x.InClass = true;
        Keep(x.ClassName, x.ClassLength, w);
        Keep(x.LastClass, x.LastClassLength, w);
        x.Step = XStep::ClassRest;
      } else {
        x.Step = XStep::Rest;
      }
      break;
    }
    case XStep::CreateClass:
      if (name && IsWord(w, "CLASS")) {
        x.Kind = XKind::Class;
        x.Step = XStep::ClassName;
      } else {
        x.Step = XStep::Rest;
        Classify(r);
      }
      break;
    case XStep::ClassRest:
      if (IsWord(w, "STATIC"))
        x.ClassStatic = true;
      else if (IsWord(w, "FUNCTION") && name)
        x.Step = XStep::ClassFunction;
      else if (!IsWord(w, "FROM") && !IsWord(w, "INHERIT") && !IsWord(w, "MODULE") &&
               !IsWord(w, "FRIENDLY") && !IsWord(w, "METACLASS"))
        Classify(r);
      break;
    case XStep::ClassFunction:
      // The function's file scope is settled here, from a STATIC already read; the class's own is
      // settled when the held tag is flushed.
      HandOn(r, 'f', {}, x.ClassStatic);
      x.Step = XStep::ClassRest;
      break;
    case XStep::MethodFirst:
      // FUNCTION is passed over when another name follows. In "METHOD Function( x )" the next byte
      // is '(', so Function is the method's own name.
      if (name && (IsWord(w, "FUNCTION") || IsWord(w, "PROCEDURE"))) {
        x.Step = XStep::MethodName;
        break;
      }
      [[fallthrough]];
    case XStep::MethodName:
      if (r.Next == ':' && !r.Word.TooLong) {  // METHOD TFoo:Bar
        // The class's name is copied because the method's name comes two steps later: the ':'
        // moves MethodScope to MethodScoped, which tags the next word with this scope.
        Keep(x.Scope, x.ScopeLength, w);
        HandOn(r, 0);
        x.Step = XStep::MethodScope;
      } else {
        MemberTag(r, XHeld::Method);
      }
      break;
    case XStep::MethodScope:
      x.Step = XStep::Rest;
      Classify(r);
      break;
    case XStep::MethodScoped:
      HandOn(r, 'm', View(x.Scope, x.ScopeLength));
      x.Step = XStep::Rest;
      break;
    case XStep::Members:
      MemberTag(r, x.HoldAs);
      break;
    case XStep::AfterMember:
      // Within brackets the words are parameters and leave the list open; at depth 0 a word such
      // as INLINE ends it, so later commas start no new member.
      if (x.Depth == 0) x.Step = XStep::Rest;  // a clause: the list has ended
      Classify(r);
      break;
    case XStep::SeekClass:
      // AfterAs is read before Classify clears it, and a ':' before CLASS makes it a message, as
      // in "Foo():Class".
      if (name && IsWord(w, "CLASS") && !x.AfterAs && r.Before != ':')
        x.Step = XStep::ClassOfTag;
      else
        Classify(r);
      break;
    case XStep::ClassOfTag:
      // Released before the class's name is handed on, so the held tag and the references behind
      // it come out first. An overlong class name releases nothing, and RulesEnd then flushes the
      // tag as if it had no clause.
      if (!r.Word.TooLong) Release(r, w);
      HandOn(r, 0);
      x.Step = XStep::Rest;
      break;
    case XStep::DoNext:
      // DO WHILE is followed by a plain expression. Otherwise Kind stays Command, which keeps the
      // clause words of "DO Report WITH x" as keywords.
      if (IsWordCut(w, "WHILE", 4) || IsWord(w, "CASE"))
        x.Kind = XKind::Expression;
      else
        HandOn(r, 0);  // DO Name: the procedure's name, whatever it spells
      x.Step = XStep::Rest;
      break;
    case XStep::EndNext:
      if (IsWord(w, "CLASS"))
        x.InClass = false;
      else if (!IsEndWord(w))
        Classify(r);
      x.Step = XStep::Rest;
      break;
    case XStep::SyncNext:
    case XStep::SyncClass:
      if (name && IsWord(w, "METHOD")) {
        x.TagKind = 'm';
        x.HoldAs = XHeld::Method;
        x.Step = XStep::MethodName;
      } else if (name && x.Step == XStep::SyncNext && IsWord(w, "CLASS")) {
        x.Step = XStep::SyncClass;
      } else {
        x.Step = XStep::Rest;
        Classify(r);
      }
      break;
    case XStep::ErrorNext:
      if (name && IsWord(w, "HANDLER")) {
        x.TagKind = 'm';
        x.HoldAs = XHeld::Method;
        x.Step = XStep::Members;
      } else {
        x.Step = XStep::Rest;
        Classify(r);
      }
      break;
    case XStep::OnNext:
      if (name && IsWord(w, "ERROR")) {
        x.Step = XStep::OnErrorNext;
      } else {
        x.Step = XStep::Rest;
        Classify(r);
      }
      break;
    case XStep::OnErrorNext:
      if (name && IsWord(w, "FUNCTION")) {
        x.Step = XStep::Rest;  // the function's name is a reference
      } else {
        x.TagKind = 'm';
        MemberTag(r, XHeld::Method);
      }
      break;
    case XStep::ThreadNext:
      if (!IsWordCut(w, "STATIC", 4)) Classify(r);
      x.Step = XStep::Rest;
      break;
    case XStep::TextNext:
      if (IsWord(w, "TO") || IsWord(w, "INTO"))
        x.StreamNext = true;
      else
        Classify(r);
      x.Step = XStep::Rest;
      break;
    case XStep::Rest:
      Classify(r);
      break;
    case XStep::Directive:
      x.Step = IsDefiningDirective(w)       ? XStep::DirectiveName
               : IsWordCut(w, "PRAGMA", 4) ? XStep::PragmaWord
                                           : XStep::DirectiveRest;
      break;
    case XStep::DirectiveName:
      HandOn(r, 'd');
      x.Step = XStep::DirectiveRest;
      break;
    case XStep::PragmaWord:
      if (IsWordCut(w, "BEGINDUMP", 4))
        x.DumpNext = true;
      else if (IsWordCut(w, "__TEXT", 4) || IsWordCut(w, "__STREAM", 4) ||
               IsWordCut(w, "__CSTREAM", 4))
        x.StreamNext = true;
      x.Step = XStep::DirectiveRest;
      break;
    // Words here aren't even classified, so a macro's parameters and body give no references.
    case XStep::DirectiveRest:
      break;
  }
  // Skip means the rest of the statement can yield nothing: no references are wanted, no held tag
  // waits for a class, and the step gives no more tags.
  x.Skip = r.Sink.Reference == nullptr && QueueEmpty(r.Queue) &&
           (x.Step == XStep::Rest || x.Step == XStep::DirectiveRest);
}

bool RulesPassOver(XbaseReader& r) {
  XbaseRules& x = r.Rules;
  if (r.Word.TooLong) return false;
  const std::string_view w = WordOf(r);
  switch (MayBeginTag(w) ? StartWordOf(w) : XStart::None) {
    case XStart::None:
    case XStart::Control:
    case XStart::ControlClause:
    case XStart::Declaration:
    case XStart::Command:
    case XStart::Do:
    case XStart::Thread:
    case XStart::ScopeLabel:
    case XStart::Friend:
    case XStart::Operator:
      x.Step = XStep::Rest;
      x.Skip = QueueEmpty(r.Queue);
      return x.Skip;
    // The rest may give a tag or change what follows, such as END, which can close a class, or
    // TEXT, which can open a stream. They need RulesWord and the byte after the word.
    default:
      return false;
  }
}

void RulesToken(XbaseReader& r, char token) {
  XbaseRules& x = r.Rules;
  // Any token between AS and the next word breaks the link, so that word is no longer read as a
  // type.
  x.AfterAs = false;
  switch (token) {
    case '(':
    case '[':
    case '{':
      ++x.Depth;
      break;
    case ')':
    case ']':
    case '}':
      // Unmatched brackets can leave Depth off zero, even below it, but RulesEnd resets it, so the
      // effect stays within the statement.
      --x.Depth;
      break;
    default:
      break;
  }
  switch (x.Step) {
    case XStep::First:
      if (token == '#') {  // the statement's first token: a directive
        x.Kind = XKind::Directive;
        x.Step = XStep::Directive;
      } else {
        x.Kind = token == '@' ? XKind::Command : XKind::Expression;
        x.Step = XStep::Rest;
      }
      break;
    case XStep::MethodScope:
      // This is the ':' that RulesWord saw ahead as Next; now it arrives as a token of its own.
      x.Step = token == ':' ? XStep::MethodScoped : XStep::Rest;
      break;
    case XStep::AfterMember:
      // In "METHOD a, b( x, y ), c" the '(' raises Depth to 1, so the comma after x is ignored.
      // The ')' brings it back to 0, and the next comma makes c a member.
      if (token == ',' && x.Depth == 0) x.Step = XStep::Members;
      break;
    case XStep::ClassRest:
    case XStep::SeekClass:
    case XStep::Rest:
    case XStep::DirectiveRest:
      break;
    case XStep::Directive:
    case XStep::DirectiveName:
    case XStep::PragmaWord:
      x.Step = XStep::DirectiveRest;
      break;
    // The form is broken, so the statement gives no further tag and its remaining words are read
    // for references.
    default:  // a word was to come
      x.Step = XStep::Rest;
      break;
  }
  x.Skip = r.Sink.Reference == nullptr && QueueEmpty(r.Queue) &&
           (x.Step == XStep::Rest || x.Step == XStep::DirectiveRest);
}

void RulesEnd(XbaseReader& r) {
  XbaseRules& x = r.Rules;
  // Flushed before the resets below, because the held tag still needs FileScope or ClassStatic.
  FlushHeld(r);
  // StreamNext and DumpNext are left alone, like InClass and the class names: what they announce
  // begins after this statement.
  x.Step = XStep::First;
  x.Kind = XKind::Expression;
  x.TagKind = 0;
  x.FileScope = false;
  x.ClassStatic = false;
  x.AfterAs = false;
  x.Skip = false;
  x.Depth = 0;
}
