#include "runtime/memory_figures.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A call that was interrupted or found nothing ready yet; a system file never stays so for
// long, but the count keeps a file that did from holding up the run.
bool TryAgain(int& tries) { return (errno == EINTR || errno == EAGAIN) && ++tries < 100; }

// Reads a small system file whole into Buffer. The text is empty when the file cannot be read
// to its end: a part of a file is no figure.
std::string_view ReadSmallFile(const char* path, char* buffer, size_t size) {
  int tries = 0;
  int fd;
  do fd = ::open(path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && TryAgain(tries));
  if (fd < 0) return {};
  size_t total = 0;
  bool whole = false;
  while (total < size) {
    ssize_t n = ::read(fd, buffer + total, size - total);
    if (n > 0) {
      total += static_cast<size_t>(n);
    } else if (n == 0) {
      whole = true;
      break;
    } else if (!TryAgain(tries)) {
      break;
    }
  }
  ::close(fd);
  // A file larger than the buffer keeps what fits; the figures wanted come first in it.
  return whole || total == size ? std::string_view(buffer, total) : std::string_view();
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
uint64_t ControlGroupHeadroom(const SystemFiles& files) {
  char text[4096];
  std::string_view groups = ReadSmallFile(files.SelfGroups, text, sizeof text);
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
    const char* root = unified ? files.UnifiedRoot : files.MemoryRoot;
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

// What the system could still give, from sysinfo(2) where /proc cannot tell it (a chroot, a
// minimal container): the free memory and the buffers, which leave out the page cache that
// MemAvailable would count, so it errs low.
uint64_t SystemAvailable() {
  struct sysinfo info;
  if (::sysinfo(&info) != 0) return UINT64_MAX;
  const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  const uint64_t pages = static_cast<uint64_t>(info.freeram) + info.bufferram;
  return pages > UINT64_MAX / unit ? UINT64_MAX : pages * unit;
}

// The top of a 32-bit process's address space, which no limit or amount of memory lets it
// pass: the stack lies just below it (at 3 GiB or 4 GiB, depending on the kernel).
uint64_t AddressSpaceTop() {
  if constexpr (sizeof(void*) > 4) return UINT64_MAX;
  int here = 0;
  constexpr uint64_t Step = uint64_t{256} << 20;
  const uint64_t stack = reinterpret_cast<uintptr_t>(&here);
  return (stack + Step - 1) / Step * Step;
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

MemoryFigures ReadMemoryFigures(const SystemFiles& files) {
  MemoryFigures figures;
  char text[8192];
  figures.AvailablePhysical =
      StatusFigure(ReadSmallFile(files.MemInfo, text, sizeof text), "MemAvailable:");
  if (figures.AvailablePhysical == UINT64_MAX) figures.AvailablePhysical = SystemAvailable();
  figures.GroupHeadroom = ControlGroupHeadroom(files);
  uint64_t addressLimit = Smaller(LimitOf(RLIMIT_AS), AddressSpaceTop());
  uint64_t dataLimit = LimitOf(RLIMIT_DATA);
  if (addressLimit != UINT64_MAX || dataLimit != UINT64_MAX) {
    // What the process occupies already; when that cannot be read the whole limit counts.
    std::string_view status = ReadSmallFile(files.SelfStatus, text, sizeof text);
    figures.LimitHeadroom = Smaller(Headroom(addressLimit, StatusFigure(status, "VmSize:")),
                                    Headroom(dataLimit, StatusFigure(status, "VmData:")));
  }
  return figures;
}
