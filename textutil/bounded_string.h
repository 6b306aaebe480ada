// BoundedString: a string of at most N characters, held inline as a length and the characters,
// so that no string of the scanner ever touches the heap. The texts of the scanner hold at most
// 255; file names are the one longer kind (NameText, up to 4,096 bytes). A longer value is
// stored only through CutTo (or CutFrom), which keeps its first N characters without error.
// Comparison runs over the unsigned 8-bit codes and orders a prefix before the longer string;
// there is no case folding in it.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// Three-way comparison of two texts on their unsigned 8-bit codes; a prefix is less.
inline std::strong_ordering CompareText(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // memcmp is unsigned
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.size() <=> b.size();
}

template <int N>
struct BoundedString {
  static_assert(N >= 1 && N <= 65535, "a bounded string holds 1 to 65,535 characters");
  static constexpr int Capacity = N;
  // A text of the scanner keeps its length in one byte, as it always has.
  using LengthType = std::conditional_t<(N <= 255), uint8_t, uint16_t>;

  LengthType Length = 0;
  char Chars[N];  // only the first Length characters are meaningful

  BoundedString() = default;
  // Only what always fits converts by itself: a bounded string of no greater capacity, or a
  // literal of no more than N characters. Anything that may be longer goes through CutTo, so
  // that every cut stands where a reader can check it against the rules.
  template <int M>
    requires(M <= N)
  BoundedString(const BoundedString<M>& other) {  // NOLINT: a widening, like a Pascal string
    Set(other.Chars, other.Length);
  }
  template <size_t K>
    requires(K - 1 <= static_cast<size_t>(N))
  BoundedString(const char (&literal)[K]) {  // NOLINT: a literal that fits
    Set(literal, K - 1);
  }

  // Keeps the first N characters of Text: the one way a longer value gets in.
  void CutFrom(std::string_view text) {
    Set(text.data(), text.size() < N ? text.size() : static_cast<size_t>(N));
  }
  void Clear() { Length = 0; }
  // Appending to a full string drops the excess, as every string expression does.
  void Append(char c) {
    if (Length < N) Chars[Length++] = c;
  }
  void Append(std::string_view text) {
    size_t room = static_cast<size_t>(N - Length);
    size_t n = text.size() < room ? text.size() : room;
    if (n != 0) std::memcpy(Chars + Length, text.data(), n);
    Length = static_cast<LengthType>(Length + n);
  }
  bool Full() const { return Length == N; }
  bool Empty() const { return Length == 0; }
  // The character at Position, counting from 1, as an unsigned code.
  unsigned char At(int position) const { return static_cast<unsigned char>(Chars[position - 1]); }

  std::string_view View() const { return std::string_view(Chars, Length); }
  operator std::string_view() const { return View(); }  // NOLINT: read-only view of the text

 private:
  void Set(const char* text, size_t length) {
    Length = static_cast<LengthType>(length);
    if (length != 0) std::memcpy(Chars, text, length);
  }
};

// Text cut to its first N characters, for a variable of capacity N.
template <int N>
BoundedString<N> CutTo(std::string_view text) {
  BoundedString<N> result;
  result.CutFrom(text);
  return result;
}

using Str255 = BoundedString<255>;

// A file name as the run keeps it: whole up to this many bytes, the longest path Linux takes
// and more than Windows takes in its long form; a longer one keeps its first 4,096 and then
// fails to open as any name the system refuses.
inline constexpr int MaxNameLength = 4096;
using NameText = BoundedString<MaxNameLength>;
// A name with its extension replaced may be a few characters longer than the name: it is
// never cut, so that a report is never written under another file's name.
using ReportNameText = BoundedString<MaxNameLength + 8>;

template <int N, int M>
bool operator==(const BoundedString<N>& a, const BoundedString<M>& b) {
  return a.View() == b.View();
}
template <int N, int M>
std::strong_ordering operator<=>(const BoundedString<N>& a, const BoundedString<M>& b) {
  return CompareText(a.View(), b.View());
}
