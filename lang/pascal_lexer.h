// The tokens of Pascal, taken from a source a block at a time: names (a keyword told as it is
// read), punctuation, literals; comments, directives and blanks pass unseen. A token may run on
// from one block into the next: the lexer keeps where it stands, and a name's bytes, across the
// blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/found.h"
#include "lang/pascal_keywords.h"


enum class TokenKind : uint8_t { Name, Punct, Literal };

struct PascalToken {
  TokenKind Kind = TokenKind::Name;
  Key Word = Key::None;    // a name's keyword; None for any other name and for an escaped one
  bool LineFirst = false;  // the first token of its line
  bool TooLong = false;    // a name longer than MaxName (its text is then empty)
  char Punct[2] = {0, 0};  // punctuation: one character, or two (":=", "<=", "..")
  const char* Text = nullptr;  // a name's text, or the punctuation's characters
  size_t Size = 0;
  size_t End = 0;  // the offset in the current block just past the token's last byte
};

// Whether Token is the punctuation C alone.
inline bool IsPunct(const PascalToken& token, char c) {
  return token.Kind == TokenKind::Punct && token.Size == 1 && token.Punct[0] == c;
}

struct PascalLexer {
  // Where the last block ended: in code, or inside a token that goes on.
  enum class State : uint8_t {
    Code,
    Brace,         // { comment }
    Paren,         // (* comment *)
    ParenStar,     // (* comment, its last byte a '*'
    Line,          // // comment
    Quoted,        // 'string
    QuoteEnd,      // 'string', its closing quote the last byte: a second one goes on with it
    Name,          // a name's bytes in Text
    Number,        // $FF, %101, 17, #13
    NumberDot,     // 1. : a digit next makes a decimal, a dot a range
    Amp,           // & : a name escaped, or an octal number
    Punct,         // the first of two characters that may be one token
  };
  State At = State::Code;
  bool LineFirst = true;  // no token yet on the current line
  bool Escaped = false;   // the name being read began with '&'
  char First = 0;         // State::Punct's character
  size_t NameSize = 0;
  char NameText[MaxName];
};

struct PascalReader;

// Reads the next block of the source, handing each token on to the parser (which may ask for
// only the words a routine's body nests by).
void LexBlock(PascalReader& reader, const char* data, size_t size);
// The source has ended: a name or punctuation at its very end is handed on.
void LexEnd(PascalReader& reader);
