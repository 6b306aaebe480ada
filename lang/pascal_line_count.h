// Counts a block's line ends into its LineTrack 16 bytes at a time: the same count, line start
// and CR state as CountTo, without CountTo's byte-by-byte steps around every line end, which
// cost more than reading the text where most lines are short.
#pragma once

#include <cstddef>

#include "lang/line_track.h"

// As CountTo(track, position).
void CountLinesTo(LineTrack& track, size_t position);
