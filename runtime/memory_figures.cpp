#include "runtime/memory_figures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Reads a small system file whole into Buffer; the text is empty when it cannot be read.
std::string_view ReadSmallFile(const char* path, char* buffer, size_t size) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  size_t total = 0;
  while (total < size) {
    ssize_t n = ::read(fd, buffer + total, size - total);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  return std::string_view(buffer, total);
}

// A decimal number at the start of Text; UINT64_MAX for "max" or anything else.
uint64_t LeadingNumber(std::string_view text) {
  uint64_t value = 0;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return i == first ? UINT64_MAX : value;
}

uint64_t Headroom(uint64_t limit, uint64_t used) {
  if (limit == UINT64_MAX) return UINT64_MAX;
  if (used == UINT64_MAX) used = 0;
  return limit > used ? limit - used : 0;
}

uint64_t Smaller(uint64_t a, uint64_t b) { return a < b ? a : b; }

uint64_t FileNumber(const char* path) {
  char buffer[64];
  return LeadingNumber(ReadSmallFile(path, buffer, sizeof buffer));
}

// The tightest room under the limits of the process's control group and of every group above
// it: each of them caps what the process may take.
uint64_t ControlGroupHeadroom() {
  char text[4096];
  std::string_view groups = ReadSmallFile("/proc/self/cgroup", text, sizeof text);
  uint64_t room = UINT64_MAX;
  while (!groups.empty()) {
    size_t end = groups.find('\n');
    std::string_view line = groups.substr(0, end);
    groups = end == std::string_view::npos ? std::string_view() : groups.substr(end + 1);
    // "0::/path" for the unified hierarchy, "N:memory:/path" (among others) for the old one.
    size_t first = line.find(':');
    size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    bool unified = controllers.empty();
    bool memory = controllers == "memory" || controllers.find("memory,") == 0 ||
                  controllers.find(",memory") != std::string_view::npos;
    if (!unified && !memory) continue;
    char dir[512];
    const char* root = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    const char* limitFile = unified ? "memory.max" : "memory.limit_in_bytes";
    const char* usageFile = unified ? "memory.current" : "memory.usage_in_bytes";
    if (std::strlen(root) + path.size() + 32 > sizeof dir) continue;
    // Walk from the process's own group up to the root.
    for (;;) {
      size_t n = static_cast<size_t>(std::snprintf(dir, sizeof dir, "%s%.*s", root,
                                                   static_cast<int>(path.size()), path.data()));
      char file[600];
      std::snprintf(file, sizeof file, "%.*s/%s", static_cast<int>(n), dir, limitFile);
      uint64_t limit = FileNumber(file);
      std::snprintf(file, sizeof file, "%.*s/%s", static_cast<int>(n), dir, usageFile);
      uint64_t used = FileNumber(file);
      // The old hierarchy writes "no limit" as a huge page-aligned number.
      if (limit >= (uint64_t{1} << 62)) limit = UINT64_MAX;
      room = Smaller(room, Headroom(limit, used));
      size_t slash = path.rfind('/');
      if (path.empty() || path == "/" || slash == std::string_view::npos) break;
      path = path.substr(0, slash);
    }
  }
  return room;
}

uint64_t LimitOf(int resource) {
  struct rlimit limit;
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<uint64_t>(limit.rlim_cur);
}

}  // namespace

uint64_t StatusFigure(std::string_view text, std::string_view key) {
  size_t at = text.find(key);
  while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n')
    at = text.find(key, at + 1);
  if (at == std::string_view::npos) return UINT64_MAX;
  uint64_t kb = LeadingNumber(text.substr(at + key.size()));
  return kb == UINT64_MAX || kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
}

MemoryFigures ReadMemoryFigures() {
  MemoryFigures figures;
  char text[8192];
  figures.AvailablePhysical =
      StatusFigure(ReadSmallFile("/proc/meminfo", text, sizeof text), "MemAvailable:");
  figures.GroupHeadroom = ControlGroupHeadroom();
  uint64_t addressLimit = LimitOf(RLIMIT_AS);
  uint64_t dataLimit = LimitOf(RLIMIT_DATA);
  if (addressLimit != UINT64_MAX || dataLimit != UINT64_MAX) {
    std::string_view status = ReadSmallFile("/proc/self/status", text, sizeof text);
    figures.LimitHeadroom = Smaller(Headroom(addressLimit, StatusFigure(status, "VmSize:")),
                                    Headroom(dataLimit, StatusFigure(status, "VmData:")));
  }
  return figures;
}
