// CharSet: a set of 8-bit character codes, all 256 of them possible members; the delimiter sets
// of the word routines are CharSets.
#pragma once

#include <cstdint>
#include <string_view>

struct CharSet {
  uint64_t Bits[4] = {0, 0, 0, 0};
};

constexpr void AddMember(CharSet& set, unsigned char code) {
  set.Bits[code >> 6] |= uint64_t{1} << (code & 63);
}

constexpr bool IsMember(const CharSet& set, unsigned char code) {
  return (set.Bits[code >> 6] >> (code & 63)) & 1;
}

constexpr CharSet MakeCharSet(std::string_view members) {
  CharSet set;
  for (char c : members) AddMember(set, static_cast<unsigned char>(c));
  return set;
}
