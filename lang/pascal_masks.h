// The bytes of 64 of a source's bytes told by what they may begin or be part of, a bit each:
// the fast scan over the text whose names nobody needs steps from one set bit to the next
// instead of from byte to byte.
#pragma once

#include <cstdint>

struct ByteMasks {
  uint64_t Name = 0;        // a letter, digit or '_'
  uint64_t Letter = 0;      // a letter or '_': a name, not a number, begins so
  uint64_t Opens = 0;       // { ' "(*" "//": a comment or string begins
  uint64_t Ends = 0;        // ; ( ) [ ]: what an expression's skip must see
  // '=' and ':' not followed by '=': what a type's skip must see as well; whether a '=' is
  // alone or ends "<=", ":=" ... is for the scan to tell.
  uint64_t TypeEnds = 0;
};

// The masks of the 64 bytes from Data; Data[64] must be readable too (a '(' or '/' in the last
// byte is told by the byte after it).
// Ends and TypeEnds only when Ends is true.
ByteMasks MasksOf(const char* data, bool ends);
