// The quick pass over quiet lines, against a model that reads a line at a time, on random
// buffers: where it stops and how many lines it counts, byte for byte.
#include "runtime/quiet_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "runtime/runtime.h"
#include "runtime/testing/test_host.h"

namespace {

// The quiet-line pass as it reads a line at a time: the model the pass over the buffer's bits
// must agree with, byte for byte of where it stops and how many lines it counts.
uint64_t QuietLinesModel(const TextFile& file, const LeadTable& leads, size_t capacity,
                         size_t stop, size_t& at) {
  const unsigned char* const buffer = file.Buffer;
  const size_t end = file.End;
  uint64_t lines = 0;
  while (at < stop) {
    const unsigned char* p = buffer + at;
    const size_t available = end - at;
    const size_t look = available < capacity ? available : capacity;
    size_t first = 0;
    while (first < look && (p[first] == ' ' || p[first] == '\t')) ++first;
    if (first == look && look < capacity) break;
    if (first < look && leads.First[p[first]] == LeadClass::Lead) {
      if (first + 1 < look) {
        if (IsLeadPair(leads, p[first], p[first + 1])) break;
      } else if (look < capacity) {
        break;
      }
    }
    size_t lineEnd = first;
    while (lineEnd < available && p[lineEnd] != '\r' && p[lineEnd] != '\n') ++lineEnd;
    if (lineEnd == available) break;
    size_t next = at + lineEnd + 1;
    if (p[lineEnd] == '\r') {
      if (next == end) {
        if (!file.AtCtrlZ) break;
      } else if (buffer[next] == '\n') {
        ++next;
      }
    }
    at = next;
    ++lines;
  }
  return lines;
}

// Random buffers of short lines, or of long ones and long runs of blanks, made of blanks, the
// letters of leads and their line ends, at every place in the buffer and with every stop and
// capacity: the pass counts and stops where the model does.
TEST(QuietLinesTest, AsTheModelReadsThem) {
  LeadTable leads{};
  AddBlanks(leads);
  AddLead(leads, "function");
  AddLead(leads, "procedure");
  const char alphabet[] = {' ', ' ', '\t', 'f', 'F', 'u', 'p', 'r', 'R', 'x', '\r', '\n', '\n'};
  // One line end in forty characters, and blanks in runs: the lines of real sources.
  const char sparse[] = "                    \t\t\t\tfFuUpPrRxyzabcdefgh\r\n";
  uint64_t seed = 12345;
  auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % n;
  };
  TestHost host;
  auto rt = std::make_unique<Runtime>();
  auto owned = std::make_unique<TextFile>();
  StartRuntime(*rt, host);
  for (int round = 0; round < 3000; ++round) {
    TextFile& file = *owned;
    file.Mode = FileMode::Reading;
    file.End = static_cast<uint32_t>(next(round % 10 == 0 ? 65536 : 400) + 1);
    const bool longLines = round % 2 == 1;
    for (uint32_t i = 0; i < file.End; ++i)
      file.Buffer[i] = longLines ? sparse[next(sizeof sparse - 1)] : alphabet[next(sizeof alphabet)];
    file.AtCtrlZ = next(2) == 0;
    file.BufferOffset = 1000;
    const size_t capacity = 1 + next(longLines ? 200 : 20);
    const size_t start = next(file.End);
    const uint64_t stopAt = next(4) == 0 ? UINT64_MAX : 1000 + next(file.End + 2);
    const size_t stop = stopAt == UINT64_MAX ? file.End
                        : stopAt - 1000 < file.End ? static_cast<size_t>(stopAt - 1000)
                                                   : file.End;
    size_t expectedAt = start;
    const uint64_t expected = QuietLinesModel(file, leads, capacity, stop, expectedAt);
    file.Position = static_cast<uint32_t>(start);
    const uint64_t lines = SkipQuietLines(*rt, file, leads, static_cast<int>(capacity), stopAt);
    ASSERT_EQ(lines, expected) << "round " << round;
    ASSERT_EQ(file.Position, expectedAt) << "round " << round;
  }
  owned->Mode = FileMode::Closed;
}

}  // namespace
