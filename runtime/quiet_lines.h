// The quick pass over quiet lines: the lines of a source that cannot declare anything, told by
// their first characters where they lie in the read buffer, many to a load of 64 bytes, and
// counted without a copy. Which first characters may matter is a table made from the keywords
// of the rules that use the pass (recognizer.h, tag_rules.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/text_file.h"

struct Runtime;

// How SkipQuietLines tells the first characters of a line apart: the blanks before its first
// word, and the pairs of characters that a word that matters may begin with.
enum class LeadClass : uint8_t { Other, Blank, Lead };
struct LeadTable {
  std::array<LeadClass, 256> First{};
  std::array<std::array<uint64_t, 4>, 256> Second{};  // a bit for each character after a lead
};

// The blanks are the space and the tab, and only they: the quiet-line pass looks for them
// sixteen bytes at a time.
constexpr void AddBlanks(LeadTable& leads) {
  leads.First[' '] = leads.First['\t'] = LeadClass::Blank;
}

// A word that matters may begin with Word's first two characters, in any letter case (ASCII).
constexpr void AddLead(LeadTable& leads, std::string_view word) {
  auto cases = [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::array<unsigned char, 2>{
        static_cast<unsigned char>(u >= 'a' && u <= 'z' ? u - 32 : u),
        static_cast<unsigned char>(u >= 'A' && u <= 'Z' ? u + 32 : u)};
  };
  for (unsigned char a : cases(word[0])) {
    leads.First[a] = LeadClass::Lead;
    for (unsigned char b : cases(word[1])) leads.Second[a][b >> 6] |= uint64_t{1} << (b & 63);
  }
}
constexpr bool IsLeadPair(const LeadTable& leads, unsigned char a, unsigned char b) {
  return (leads.Second[a][b >> 6] >> (b & 63) & 1) != 0;
}

// Consumes, and counts, the lines that lie whole in the buffer and whose first word, within
// their first Capacity characters, begins with no lead pair: lines that ReadLine would read and
// the caller pass over, read here where they lie without a copy. Reading them makes
// no platform call, so nothing observable differs. Stops before the first line that may
// matter, before one that the buffer does not hold whole (with the LF that may follow its CR),
// and before one that starts at StopAt or later in the file; does nothing while a failure is
// pending.
uint64_t SkipQuietLines(Runtime& rt, TextFile& file, const LeadTable& leads, int capacity,
                        uint64_t stopAt = UINT64_MAX);
