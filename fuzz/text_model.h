// Plain models of the tool's text rules, for the fuzz targets to compare against: folding of
// letter case on code page 437, splitting a text into words, and what a source line declares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The 34 capitals that fold and their small forms: the ASCII ones and eight accented ones.
inline unsigned char ModelFoldChar(unsigned char c) {
  static constexpr unsigned char Accented[8][2] = {
      {128, 135},  // C cedilla
      {142, 132},  // A diaeresis
      {143, 134},  // A ring
      {144, 130},  // E acute
      {146, 145},  // AE
      {153, 148},  // O diaeresis
      {154, 129},  // U diaeresis
      {165, 164},  // N tilde
  };
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  for (const auto& pair : Accented)
    if (pair[0] == c) return pair[1];
  return c;
}

inline bool ModelIsCapital(unsigned char c) { return ModelFoldChar(c) != c; }

inline std::string ModelFold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(ModelFoldChar(static_cast<unsigned char>(c)));
  return folded;
}

// Unsigned comparison of 8-bit codes, a prefix before the longer text.
inline bool ModelLess(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The maximal runs of characters that are not delimiters, in order.
inline std::vector<std::string> ModelWords(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (delimiters.find(c) != std::string_view::npos) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

struct ModelDecl {
  bool Declares = false;
  char Kind = 0;
  std::string Keyword;  // first word, folded, at most 20 characters
  std::string Name;     // second word, at most 20 characters
};

// A line as read (at most 133 characters): tabs count as spaces; the first word, ended by a
// space only, is the keyword; the second word, ended by a space, "(" or ";", is the name.
inline ModelDecl ModelDeclaration(std::string_view line) {
  std::string spaced(line);
  for (char& c : spaced)
    if (c == '\t') c = ' ';
  ModelDecl decl;
  std::vector<std::string> first = ModelWords(spaced, " ");
  if (!first.empty()) decl.Keyword = ModelFold(first[0].substr(0, 20));
  decl.Declares = decl.Keyword == "function" || decl.Keyword == "func" ||
                  decl.Keyword == "procedure" || decl.Keyword == "proc";
  if (!decl.Declares) return decl;
  decl.Kind = decl.Keyword[0] == 'f' ? 'F' : 'P';
  std::vector<std::string> second = ModelWords(spaced, std::string_view(" (;:", 4));
  if (second.size() >= 2) decl.Name = second[1].substr(0, 20);
  return decl;
}
