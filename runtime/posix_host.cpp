#include "runtime/posix_host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "runtime/memory_figures.h"
#include "runtime/name_match.h"
#include "runtime/system_host.h"

namespace {

// Set by the signal handler and only read elsewhere: the one thing a handler may safely do.
volatile sig_atomic_t BreakSeen = 0;

extern "C" void OnBreakSignal(int) { BreakSeen = 1; }

// Names reach open() as C strings; a name holding a NUL byte would name a different file.
bool ToPath(std::string_view name, char (&path)[256]) {
  if (name.size() >= sizeof path || name.find('\0') != std::string_view::npos) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return true;
}

// The system answers "no such file" for a missing directory of the path as well; that one is
// a path that cannot be found (3), as on the original platform.
FailureNumber OpenFailure(int error, const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (error != ENOENT || slash == nullptr || slash == path) return OpenFailureNumber(error);
  char dir[256];
  struct stat st;
  if (ToPath(std::string_view(path, static_cast<size_t>(slash - path)), dir) &&
      ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
    return OpenFailureNumber(error);
  return 3;
}

struct PosixHostImpl final : Host {
  struct sigaction SavedInterrupt {};
  bool Installed = false;

  FailureNumber OpenRead(std::string_view name, int& handle) override {
    char path[256];
    if (!ToPath(name, path)) return 3;
    // Non-blocking, so that a FIFO without a writer reads as empty instead of hanging.
    int fd;
    do fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR && !BreakSeen);
    if (fd < 0) return OpenFailure(errno, path);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return 5;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    handle = fd;
    return 0;
  }

  FailureNumber Create(std::string_view name, int& handle) override {
    char path[256];
    if (!ToPath(name, path)) return 3;
    int fd;
    do fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR && !BreakSeen);
    if (fd < 0) return OpenFailure(errno, path);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    handle = fd;
    return 0;
  }

  FailureNumber Read(int handle, void* buffer, size_t size, size_t& got) override {
    got = 0;
    for (;;) {
      ssize_t n = ::read(handle, buffer, size);
      if (n >= 0) {
        got = static_cast<size_t>(n);
        return 0;
      }
      if (errno == EINTR) {
        if (BreakSeen) return 0;  // the caller notices the break
        continue;
      }
      if (errno == EAGAIN) return 0;  // a non-blocking descriptor inherited: no data now
      return ReadFailureNumber(errno);
    }
  }

  FailureNumber Write(int handle, const void* buffer, size_t size, size_t& written) override {
    written = 0;
    const char* p = static_cast<const char*>(buffer);
    while (written < size) {
      ssize_t n = ::write(handle, p + written, size - written);
      if (n > 0) {
        written += static_cast<size_t>(n);
        continue;
      }
      if (n == 0) return 0;  // nothing more taken: the caller judges the short count
      if (errno == EINTR) {
        if (BreakSeen) return 0;
        continue;
      }
      return WriteFailureNumber(errno);
    }
    return 0;
  }

  FailureNumber Close(int handle) override {
    if (::close(handle) != 0 && errno != EINTR) return WriteFailureNumber(errno);
    return 0;
  }

  bool IsCharacterDevice(int handle) override {
    struct stat st;
    return ::fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
  }

  bool IsRegularFile(int handle) override {
    struct stat st;
    return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
  }

  bool IdentifyHandle(int handle, FileIdentity& identity) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) return false;
    identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
  }

  bool IdentifyName(std::string_view name, FileIdentity& identity) override {
    char path[256];
    struct stat st;
    if (!ToPath(name, path) || ::stat(path, &st) != 0) return false;
    identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
  }

  bool Scan(DirSearch& search) {
    DIR* dir = static_cast<DIR*>(search.Handle);
    if (dir == nullptr) return false;
    for (;;) {
      errno = 0;
      struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;  // the end, or a failure: both end the matches
      std::string_view name(entry->d_name);
      if (HasExtension(name, PatternExtension(search.Pattern.View()))) {
        search.Name = name;
        return true;
      }
    }
    ::closedir(dir);
    search.Handle = nullptr;
    return false;
  }

  bool FindFirst(std::string_view pattern, DirSearch& search) override {
    if (search.Handle != nullptr) ::closedir(static_cast<DIR*>(search.Handle));
    search.Pattern = pattern;
    search.Handle = ::opendir(".");
    return Scan(search);
  }

  bool FindNext(DirSearch& search) override { return Scan(search); }

  MemoryFigures QueryMemory() override { return ReadMemoryFigures(); }

  void* AllocateBlock(size_t size) override {
    // Large blocks sit on huge pages where the system offers them: the entries are reached in
    // name order, all over the heap, and small pages would make nearly every step a TLB miss.
    constexpr size_t Huge = size_t{2} << 20;
    if (size >= Huge && size % Huge == 0) {
      size_t span = size + Huge;
      void* area = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (area != MAP_FAILED) {
        uintptr_t start = reinterpret_cast<uintptr_t>(area);
        uintptr_t aligned = (start + Huge - 1) & ~(uintptr_t{Huge} - 1);
        if (aligned > start) ::munmap(area, aligned - start);
        size_t tail = (start + span) - (aligned + size);
        if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
      }
    }
    return std::malloc(size);
  }

  void InstallHandlers() override {
    // A closed standard descriptor is filled with the null device opened the wrong way round,
    // so that it keeps failing like a closed one and no file of the run can take its number.
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
      int reserved = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
      if (reserved >= 0 && reserved != fd) {
        ::dup2(reserved, fd);
        ::close(reserved);
      }
    }
    struct sigaction onBreak {};
    onBreak.sa_handler = OnBreakSignal;
    sigemptyset(&onBreak.sa_mask);
    onBreak.sa_flags = 0;  // no SA_RESTART: a read waiting on a terminal must come back
    ::sigaction(SIGINT, &onBreak, &SavedInterrupt);
    // A closed pipe or a file-size limit then fails the write instead of killing the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    Installed = true;
  }

  // Only the break handler goes back. A closed pipe and the file-size limit stay harmless up
  // to the exit: the failure line itself may be written into the pipe that just broke.
  void RestoreHandlers() override {
    if (!Installed) return;
    ::sigaction(SIGINT, &SavedInterrupt, nullptr);
    Installed = false;
  }

  bool BreakRequested() override { return BreakSeen != 0; }

  [[noreturn]] void Exit(int status) override { std::exit(status); }
};

}  // namespace

FailureNumber OpenFailureNumber(int error) {
  switch (error) {
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;  // path not found
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    default:
      return 5;  // access denied, a directory, a read-only file system, any other refusal
  }
}

FailureNumber ReadFailureNumber(int error) { return error == EIO ? 161 : 100; }

FailureNumber WriteFailureNumber(int error) {
  switch (error) {
    case EIO:
      return 160;  // write fault
    case EROFS:
      return 150;  // write-protected medium
    default:
      return 101;  // no space, quota, file too large, a closed pipe, any other
  }
}


Host& PosixHost() {
  static PosixHostImpl host;
  return host;
}

Host& SystemHost() { return PosixHost(); }

const char* FirstArgument(int argc, char** argv) { return argc > 1 ? argv[1] : nullptr; }
