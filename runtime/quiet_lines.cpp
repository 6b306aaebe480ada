#include "runtime/quiet_lines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/line_ends.h"
#include "runtime/runtime.h"

namespace {

// One line at At by itself: the next line's start, or At when the pass must stop before it.
size_t QuietLineAt(const TextFile& file, const LeadTable& leads, size_t capacity, size_t at) {
  const unsigned char* const buffer = file.Buffer;
  const size_t end = file.End;
  const unsigned char* p = buffer + at;
  const size_t available = end - at;
  const size_t look = available < capacity ? available : capacity;
  size_t first = 0;
  while (first < look && leads.First[p[first]] == LeadClass::Blank) ++first;
  if (first == look && look < capacity) return at;  // the text runs on
  if (first < look && leads.First[p[first]] == LeadClass::Lead) {
    if (first + 1 < look) {
      if (IsLeadPair(leads, p[first], p[first + 1])) return at;
    } else if (look < capacity) {
      return at;  // the word's second character is not here yet
    }
    // A line whose text ends one character into its first word declares nothing.
  }
  const size_t lineEnd = first + FindLineEnd(p + first, available - first);
  if (lineEnd == available) return at;  // its line end is not here yet
  size_t next = at + lineEnd + 1;
  if (p[lineEnd] == CarriageReturn) {
    // The LF that may follow must be here too: looking for it past the end would be a read.
    if (next == end) {
      if (!file.AtCtrlZ) return at;
    } else if (buffer[next] == LineFeed) {
      ++next;
    }
  }
  return next;
}

// The line ends (CR, LF) and the blanks (space, tab) among 64 bytes, a bit for each.
struct ByteBits {
  uint64_t Ends;
  uint64_t Blanks;
};

ByteBits BitsOf(const unsigned char* p) {
  ByteBits bits{0, 0};
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(CarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(LineFeed));
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const uint64_t ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    const uint64_t blanks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab))));
    bits.Ends |= ends << (16 * i);
    bits.Blanks |= blanks << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    bits.Ends |= uint64_t{p[i] == CarriageReturn || p[i] == LineFeed} << i;
    bits.Blanks |= uint64_t{p[i] == ' ' || p[i] == '\t'} << i;
  }
#endif
  return bits;
}

}  // namespace

uint64_t SkipQuietLines(Runtime& rt, TextFile& file, const LeadTable& leads, int capacity,
                        uint64_t stopAt) {
  if (rt.PendingResult != 0 || file.Mode != FileMode::Reading) return 0;
  const unsigned char* const buffer = file.Buffer;
  const size_t end = file.End;
  const size_t most = static_cast<size_t>(capacity);
  // Lines that start at StopAt or later are left alone.
  size_t stop = end;
  if (stopAt - file.BufferOffset < end) stop = static_cast<size_t>(stopAt - file.BufferOffset);
  if (stopAt <= file.BufferOffset) stop = 0;
  size_t at = file.Position;
  uint64_t lines = 0;
  // The bits of the 64 bytes from a line's start tell most lines whole: where the blanks
  // before its first word end and where it ends. The lines after it in those bytes are told
  // by the same bits, moved on. A line they cannot tell (one that runs past them, its first
  // word at the edge of them or of Capacity) is read by itself, as is the buffer's last part.
  constexpr size_t Span = 64;
  while (at < stop) {
    if (end - at < Span) {
      const size_t next = QuietLineAt(file, leads, most, at);
      if (next == at) break;
      at = next;
      ++lines;
      continue;
    }
    ByteBits bits = BitsOf(buffer + at);
    size_t valid = Span;  // bits that stand for bytes from At on
    while (at < stop) {
      const uint64_t inView = valid == Span ? ~uint64_t{0} : (uint64_t{1} << valid) - 1;
      const uint64_t words = ~bits.Blanks & inView;
      const uint64_t ends = bits.Ends & inView;
      const size_t first = words != 0 ? static_cast<size_t>(__builtin_ctzll(words)) : Span;
      size_t lineEnd = ends != 0 ? static_cast<size_t>(__builtin_ctzll(ends)) : Span;
      const unsigned char* p = buffer + at;
      const bool lead = first < Span && leads.First[p[first]] == LeadClass::Lead;
      bool told = ends != 0;
      if (!told && valid == Span && first + 1 < Span && first + 1 < most) {
        // A long line: its first word lies in the bits, its end past them, looked for from
        // there.
        const size_t available = end - at;
        lineEnd = Span + FindLineEnd(p + Span, available - Span);
        if (lineEnd == available) {  // its line end is not here yet
          file.Position = static_cast<uint32_t>(at);
          return lines;
        }
        told = true;
      }
      if (!told || first + 1 >= most || (lead && first + 1 >= valid)) {
        // Past what the bits tell: bits from this line's start, or, when those are they, this
        // line by itself, then bits from the next.
        if (valid < Span && first + 1 < most) break;
        const size_t next = QuietLineAt(file, leads, most, at);
        if (next == at) {
          file.Position = static_cast<uint32_t>(at);
          return lines;
        }
        at = next;
        ++lines;
        break;
      }
      // The first word (or the line end) within the bits, and before Capacity.
      if (lead && IsLeadPair(leads, p[first], p[first + 1])) {
        file.Position = static_cast<uint32_t>(at);
        return lines;
      }
      size_t next = lineEnd + 1;
      if (p[lineEnd] == CarriageReturn) {
        // The LF that may follow must be here too: looking for it past the end would be a
        // read.
        if (at + next == end) {
          if (!file.AtCtrlZ) {
            file.Position = static_cast<uint32_t>(at);
            return lines;
          }
        } else if (p[next] == LineFeed) {
          ++next;
        }
      }
      at += next;
      ++lines;
      if (next >= valid) break;
      bits.Ends >>= next;
      bits.Blanks >>= next;
      valid -= next;
    }
  }
  file.Position = static_cast<uint32_t>(at);
  return lines;
}
