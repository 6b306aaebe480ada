// The checks every reader's fuzz target makes of its input before its own: the source read
// whole and split into the input's block sizes hands on the same, with references wanted or
// not the same tags, and each way as many lines as the model counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"

// Read(source, sizes, references, lines) reads Source in blocks of Sizes (all at once when
// empty), handing back what it found and the reader's count of lines; Describe shows a list of
// it. Returns what the whole source gave with references.
template <typename Kept, typename ReadFn, typename DescribeFn>
std::vector<Kept> CheckedReads(std::string_view source, std::string_view sizes, uint64_t modelLines,
                               ReadFn read, DescribeFn describe) {
  uint64_t wholeLines = 0;
  uint64_t splitLines = 0;
  uint64_t tagLines = 0;
  const std::vector<Kept> whole = read(source, std::string_view(), true, wholeLines);
  const std::vector<Kept> split = read(source, sizes, true, splitLines);
  FUZZ_CHECK(whole == split, "whole:\n" + describe(whole) + "split:\n" + describe(split) +
                                 "source " + Printable(source));
  const std::vector<Kept> tags = read(source, sizes, false, tagLines);
  std::vector<Kept> tagsOfWhole;
  for (const Kept& k : whole)
    if (k.Kind != 0) tagsOfWhole.push_back(k);
  FUZZ_CHECK(tags == tagsOfWhole, "tags only:\n" + describe(tags) + "with references:\n" +
                                      describe(tagsOfWhole) + "source " + Printable(source));
  FUZZ_CHECK(wholeLines == modelLines && splitLines == modelLines && tagLines == modelLines,
             "lines " + std::to_string(wholeLines) + ", " + std::to_string(splitLines) + ", " +
                 std::to_string(tagLines) + "; the model's " + std::to_string(modelLines));
  return whole;
}
