// Reading the memory a Linux process can really get: what the system has available, the room
// left under the memory limits of its control groups, and the room under its own address-space
// and data-size limits (and, in a 32-bit process, under the top of its address space). A figure
// that cannot be read is unknown and leaves the others to decide.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/host.h"

// Where the figures are read; tests point them elsewhere.
struct SystemFiles {
  const char* MemInfo = "/proc/meminfo";
  const char* SelfStatus = "/proc/self/status";
  const char* SelfGroups = "/proc/self/cgroup";
  const char* UnifiedRoot = "/sys/fs/cgroup";
  const char* MemoryRoot = "/sys/fs/cgroup/memory";
};

MemoryFigures ReadMemoryFigures(const SystemFiles& files = SystemFiles{});

// The figure in kB after Key in a /proc status text ("MemAvailable:   123 kB"), in bytes.
uint64_t StatusFigure(std::string_view text, std::string_view key);
