// Reading the memory a Linux process can really get: what the system has available, the room
// left under the memory limits of its control groups, and the room under its own address-space
// and data-size limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/host.h"

MemoryFigures ReadMemoryFigures();

// The figure in kB after Key in a /proc status text ("MemAvailable:   123 kB"), in bytes.
uint64_t StatusFigure(std::string_view text, std::string_view key);
