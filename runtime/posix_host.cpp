#include "runtime/posix_host.h"

#include <dirent.h>
#include <limits.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/memory_figures.h"
#include "runtime/name_match.h"
#include "runtime/posix_break.h"
#include "runtime/system_host.h"

namespace {

// Room for the longest name the run keeps and its terminator; the system itself refuses a path
// of 4,096 bytes or more (3, a name too long).
constexpr size_t PathRoom = ReportNameText::Capacity + 1;

// Names reach open() as C strings; a name holding a NUL byte would name a different file.
bool ToPath(std::string_view name, char (&path)[PathRoom]) {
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
  char dir[PathRoom];
  struct stat st;
  if (ToPath(std::string_view(path, static_cast<size_t>(slash - path)), dir) &&
      ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
    return OpenFailureNumber(error);
  return Failure::PathNotFound;
}

// The file that a name leads to, into Target: a link in the last part of the name is followed,
// as opening the name would follow it, so that the link stays and its file is the one replaced
// (a link to no file yet leads to the file it names). False for a loop of links, or a name
// that grows past what the system takes.
bool FollowLinks(const char* path, char (&target)[PathRoom]) {
  std::strcpy(target, path);
  for (int hops = 0; hops < 40; ++hops) {
    char link[PathRoom];
    const ssize_t n = ::readlink(target, link, sizeof link - 1);
    if (n < 0) return true;  // no link (or none that can be read): the name leads here
    link[n] = '\0';
    if (link[0] == '/') {
      std::memcpy(target, link, static_cast<size_t>(n) + 1);
      continue;
    }
    // A relative link is relative to the folder of the link itself.
    char* slash = std::strrchr(target, '/');
    const size_t keep = slash == nullptr ? 0 : static_cast<size_t>(slash - target) + 1;
    if (keep + static_cast<size_t>(n) >= PathRoom) return false;
    std::memcpy(target + keep, link, static_cast<size_t>(n) + 1);
  }
  return false;
}

// Six letters or digits for a new file's name, different at every call of a process and
// unlikely to be another process's: O_EXCL decides in the end.
void UniqueSuffix(char* out) {
  static std::atomic<uint64_t> calls{0};
  uint64_t value = static_cast<uint64_t>(::getpid()) << 20;
  value ^= calls.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  value ^= static_cast<uint64_t>(now.tv_nsec) * 0xBF58476D1CE4E5B9ull;
  static constexpr char Digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 6; ++i, value /= 36) out[i] = Digits[value % 36];
}

// The most that the new file's own name takes: a file's name cut to 200 bytes, ".tolvarn-",
// six letters or digits and the terminator.
constexpr size_t ReplacementNameRoom = 200 + 9 + 6 + 1;

// The file Path in Dir (its own name from Base on), judged as opening it for writing would
// judge it, and the new file beside it: "NAME.tolvarn-XXXXXX", with the old file's permissions
// (and its owner and group where the system lets them be kept), or a new file's.
FailureNumber MakeReplacement(int dir, const char* path, size_t base, Replacement& file) {
  // Told without opening the file: it must be one that opening for writing would take.
  struct stat old {};
  if (::fstatat(dir, path, &old, 0) == 0) {
    if (!S_ISREG(old.st_mode)) {
      file.Direct = true;  // a FIFO or a device that came since
      return 0;
    }
    if (::faccessat(dir, path, W_OK, AT_EACCESS) != 0) return OpenFailureNumber(errno);
    file.Existed = true;
    file.Current =
        FileIdentity{static_cast<uint64_t>(old.st_dev), static_cast<uint64_t>(old.st_ino)};
  } else if (errno != ENOENT) {
    return errno == ENOTDIR ? Failure::PathNotFound : OpenFailureNumber(errno);
  }
  char made[PathRoom];
  std::memcpy(made, path, base);
  const size_t keep = std::min<size_t>(std::strlen(path + base), 200);
  std::memcpy(made + base, path + base, keep);
  std::memcpy(made + base + keep, ".tolvarn-", 9);
  char* suffix = made + base + keep + 9;
  suffix[6] = '\0';
  int created = -1;
  for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
    UniqueSuffix(suffix);
    // Only the run may read the new file until it has the old one's permissions.
    created = ::openat(dir, made, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       file.Existed ? 0600 : 0666);
    if (created < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (created < 0) return errno == ENOENT ? Failure::PathNotFound : OpenFailureNumber(errno);
  std::strcpy(file.Temporary, made + base);
  if (file.Existed) {
    struct stat now {};
    if (::fstat(created, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(created, old.st_uid, old.st_gid) != 0)
      static_cast<void>(::fchown(created, static_cast<uid_t>(-1), old.st_gid));
    static_cast<void>(::fchmod(created, old.st_mode & 07777));
  }
  file.Handle = created;
  return 0;
}

// The folder part of Path into Folder ("." for none, "/" for the root's), and the file's own
// name, a view into Path.
const char* SplitFolder(const char* path, char (&folder)[PathRoom]) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(folder, ".");
    return path;
  }
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return slash + 1;
}

// Puts the new file of Replacement in the place of Base in Dir. It is exchanged with the file
// there, so that the file actually replaced is the one judged, and the exchange is undone when
// that file may not be replaced; where the file system cannot exchange, the file there is
// judged just before it is renamed over.
FailureNumber PutInFolder(int dir, const char* base, Replacement& file,
                          bool (*mayReplace)(void* context, const FileIdentity& file),
                          void* context, bool& refused) {
  const char* temporary = file.Temporary;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (::renameat2(dir, temporary, dir, base, RENAME_EXCHANGE) == 0) {
      struct stat st;
      const bool regular = ::fstatat(dir, temporary, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(st.st_mode);
      if (!regular ||
          !mayReplace(context, FileIdentity{static_cast<uint64_t>(st.st_dev),
                                            static_cast<uint64_t>(st.st_ino)})) {
        ::renameat2(dir, temporary, dir, base, RENAME_EXCHANGE);
        if (!regular) return Failure::AccessDenied;  // a folder or a device came there
        refused = true;
        return 0;
      }
      // The old file, now under the new one's name, goes. A removal that fails once is tried
      // again; one that fails twice leaves the old file beside the new one, and says so.
      if (::unlinkat(dir, temporary, 0) != 0 && ::unlinkat(dir, temporary, 0) != 0)
        return WriteFailureNumber(errno);
      file.Temporary[0] = '\0';
      return 0;
    }
    if (errno == ENOENT) {
      // Nothing stands under the name: the new file takes it, unless one came meanwhile.
      if (::renameat2(dir, temporary, dir, base, RENAME_NOREPLACE) == 0) {
        file.Temporary[0] = '\0';
        return 0;
      }
      if (errno == EEXIST) continue;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP)
      return WriteFailureNumber(errno);
    break;
  }
  struct stat st;
  if (::fstatat(dir, base, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) return Failure::AccessDenied;
    if (!mayReplace(context, FileIdentity{static_cast<uint64_t>(st.st_dev),
                                          static_cast<uint64_t>(st.st_ino)})) {
      refused = true;
      return 0;
    }
  }
  if (::renameat(dir, temporary, dir, base) != 0) return WriteFailureNumber(errno);
  file.Temporary[0] = '\0';
  return 0;
}

// What a read that failed with Error does next: true when it is made again (a signal that is no
// break; a descriptor left non-blocking by whoever opened it, whose data have not come yet:
// waited for here unless the caller waits before every read); false with Failure set otherwise,
// 0 at a break, which the caller notices.
bool ReadAgain(int fd, int error, bool callerWaits, FailureNumber& failure) {
  failure = 0;
  if (error == EINTR) return !BreakArrived();
  if (error == EAGAIN || error == EWOULDBLOCK) return callerWaits || WaitUntilReady(fd, POLLIN);
  failure = ReadFailureNumber(error);
  return false;
}

// What a descriptor is, which decides how it is read: a disk file never waits; a terminal's
// end of typed input is the console's; everything else is waited for first.
enum class HandleKind : uint8_t { Unknown, Regular, Terminal, Device, Other };

struct HandleInfo {
  HandleKind Kind = HandleKind::Unknown;
  bool Identified = false;
  FileIdentity Identity;
};

HandleInfo InfoOf(int fd, const struct stat& st) {
  HandleInfo info;
  if (S_ISREG(st.st_mode))
    info.Kind = HandleKind::Regular;
  else if (S_ISCHR(st.st_mode))
    info.Kind = ::isatty(fd) ? HandleKind::Terminal : HandleKind::Device;
  else
    info.Kind = HandleKind::Other;
  info.Identified = true;
  info.Identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return info;
}

// A typed Ctrl-Z, which ends the data.
constexpr unsigned char TypedEndOfInput = 26;

struct PosixHostImpl final : Host {
  // What is known of the low descriptors, which are all the tool ever holds: learnt from the
  // one fstat of an open, or at the first use of a standard stream; forgotten at the close.
  // Threads that read ahead use the host at once, each on handles of its own, which the
  // system gives one holder at a time: a handle's entry needs no lock, only atomic fields,
  // the kind written last and read first.
  struct KnownHandle {
    std::atomic<uint8_t> Kind{0};
    std::atomic<bool> Identified{false};
    std::atomic<uint64_t> Device{0};
    std::atomic<uint64_t> Inode{0};
  };
  static constexpr int Known = 64;
  KnownHandle Handles[Known];

  HandleInfo Info(int fd) {
    HandleInfo info;
    if (fd >= 0 && fd < Known) {
      const KnownHandle& known = Handles[fd];
      info.Kind = static_cast<HandleKind>(known.Kind.load(std::memory_order_acquire));
      if (info.Kind != HandleKind::Unknown) {
        info.Identified = known.Identified.load(std::memory_order_relaxed);
        info.Identity = FileIdentity{known.Device.load(std::memory_order_relaxed),
                                     known.Inode.load(std::memory_order_relaxed)};
        return info;
      }
    }
    struct stat st;
    if (::fstat(fd, &st) == 0) info = InfoOf(fd, st);
    if (info.Kind != HandleKind::Unknown) Remember(fd, info);
    return info;
  }

  void Remember(int fd, const HandleInfo& info) {
    if (fd < 0 || fd >= Known) return;
    KnownHandle& known = Handles[fd];
    known.Kind.store(0, std::memory_order_relaxed);
    known.Identified.store(info.Identified, std::memory_order_relaxed);
    known.Device.store(info.Identity.Device, std::memory_order_relaxed);
    known.Inode.store(info.Identity.Inode, std::memory_order_relaxed);
    known.Kind.store(static_cast<uint8_t>(info.Kind), std::memory_order_release);
  }

  // Opens Name with Flags, the call made again while a signal that is no break interrupts it,
  // and learns at once what the descriptor is: its caller asks for its kind and identity next.
  // A folder is refused when Folders says so (access denied, as on the original platform).
  FailureNumber OpenNamed(std::string_view name, int flags, bool folders, int& handle) {
    char path[PathRoom];
    if (!ToPath(name, path)) return Failure::PathNotFound;
    int fd;
    do fd = ::open(path, flags | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR && !BreakArrived());
    if (fd < 0) return OpenFailure(errno, path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      FailureNumber failure = OpenFailureNumber(errno);
      ::close(fd);
      return failure;
    }
    if (!folders && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Failure::AccessDenied;
    }
    Remember(fd, InfoOf(fd, st));
    handle = fd;
    return 0;
  }

  // Non-blocking, so that a FIFO without a writer yet is waited for in Read, where a break also
  // ends the wait, rather than in open(). Reads of a disk file never wait anyway.
  FailureNumber OpenRead(std::string_view name, int& handle) override {
    return OpenNamed(name, O_RDONLY | O_NONBLOCK, false, handle);
  }

  // A FIFO as the output waits here for its reader, as every writer of a FIFO does; a break
  // interrupts the wait. The system itself refuses to open a folder for writing.
  FailureNumber OpenWrite(std::string_view name, int& handle) override {
    return OpenNamed(name, O_WRONLY | O_CREAT, true, handle);
  }

  FailureNumber CreateReplacement(std::string_view name, Replacement& file) override {
    file.Handle = -1;
    file.Direct = false;
    file.Existed = false;
    file.Temporary[0] = '\0';
    char path[PathRoom];
    if (!ToPath(name, path)) return Failure::PathNotFound;
    struct stat named;
    const bool exists = ::stat(path, &named) == 0;
    if (exists && S_ISDIR(named.st_mode)) return Failure::AccessDenied;
    if (exists && !S_ISREG(named.st_mode)) {
      file.Direct = true;  // a FIFO, a device, a socket: written to directly, never opened here
      return 0;
    }
    char target[PathRoom];
    if (!FollowLinks(path, target)) return Failure::PathNotFound;
    // A link that only the process reaches its file through (its own descriptors in /proc, a
    // file removed since) names no file that a new one could take the place of.
    struct stat reached;
    if (exists && !(::stat(target, &reached) == 0 && reached.st_dev == named.st_dev &&
                    reached.st_ino == named.st_ino)) {
      file.Direct = true;
      return 0;
    }
    char folder[PathRoom];
    const char* base = SplitFolder(target, folder);
    if (*base == '\0') return Failure::AccessDenied;  // a name ending in a slash is a folder's
    // The new file is made by its whole name, beside the file: the run then holds no other
    // descriptor for it, and keeps within a low limit on open files as when it wrote the file
    // itself. Only a name too long for that is reached from its folder, held open meanwhile.
    const size_t folderLength = static_cast<size_t>(base - target);
    FailureNumber failure;
    if (folderLength + ReplacementNameRoom < PathRoom) {
      failure = MakeReplacement(AT_FDCWD, target, folderLength, file);
    } else {
      const int dir = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0) return errno == ENOENT ? Failure::PathNotFound : OpenFailureNumber(errno);
      failure = MakeReplacement(dir, target + folderLength, 0, file);
      ::close(dir);
    }
    if (failure != 0 || file.Direct) return failure;
    file.Target.CutFrom(target);
    return 0;
  }

  FailureNumber PutReplacement(Replacement& file,
                               bool (*mayReplace)(void* context, const FileIdentity& file),
                               void* context, bool& refused) override {
    refused = false;
    char target[PathRoom];
    char folder[PathRoom];
    if (!ToPath(file.Target.View(), target)) return Failure::PathNotFound;
    const char* base = SplitFolder(target, folder);
    // Read as well as searched where it may be, so that the folder itself can be made durable.
    int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool syncs = dir >= 0;
    if (dir < 0) dir = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return WriteFailureNumber(errno);
    FailureNumber failure = PutInFolder(dir, base, file, mayReplace, context, refused);
    // The folder now names the new file: made durable too, where the file system can.
    if (failure == 0 && !refused && syncs && ::fsync(dir) != 0 && errno != EINVAL)
      failure = WriteFailureNumber(errno);
    if (::close(dir) != 0 && errno != EINTR && failure == 0) failure = WriteFailureNumber(errno);
    return failure;
  }

  void DiscardReplacement(Replacement& file) override {
    if (file.Temporary[0] == '\0') return;
    char target[PathRoom];
    char folder[PathRoom];
    if (ToPath(file.Target.View(), target)) {
      SplitFolder(target, folder);
      const int dir = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::unlinkat(dir, file.Temporary, 0);
        ::close(dir);
      }
    }
    file.Temporary[0] = '\0';
  }

  FailureNumber SyncFile(int handle) override {
    int done;
    do done = ::fdatasync(handle);
    while (done != 0 && errno == EINTR);
    // A file that cannot be made durable (a special file system) is as durable as it gets.
    return done == 0 || errno == EINVAL || errno == EROFS ? 0 : WriteFailureNumber(errno);
  }

  void StartWriteBack(int handle, uint64_t offset, uint64_t size) override {
#if defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)offset;
    (void)size;
#endif
  }

  FailureNumber EndFileAt(int handle, uint64_t size) override {
    if (Info(handle).Kind != HandleKind::Regular) return 0;
    // Cutting a file never waits for another program: an interrupted cut is simply made again.
    int done;
    do done = ::ftruncate(handle, static_cast<off_t>(size));
    while (done != 0 && errno == EINTR);
    return done == 0 ? 0 : WriteFailureNumber(errno);
  }

  FailureNumber Read(int handle, void* buffer, size_t size, size_t& got) override {
    got = 0;
    const HandleInfo info = Info(handle);
    for (;;) {
      // Pipes, terminals and devices are waited for together with the break; a disk file is
      // read at once.
      if (info.Kind != HandleKind::Regular && !WaitUntilReady(handle, POLLIN)) return 0;
      ssize_t n = ::read(handle, buffer, size);
      if (n >= 0) {
        got = static_cast<size_t>(n);
        // Ctrl-D at a terminal gives a read of nothing; it ends the typed data as a typed
        // Ctrl-Z did on the DOS console, for good: later looks make no further read that would
        // wait for more typing.
        if (got == 0 && size > 0 && info.Kind == HandleKind::Terminal) {
          static_cast<unsigned char*>(buffer)[0] = TypedEndOfInput;
          got = 1;
        }
        return 0;
      }
      // Anything but a disk file is waited for at the top of the loop.
      FailureNumber failure = 0;
      if (!ReadAgain(handle, errno, info.Kind != HandleKind::Regular, failure)) return failure;
    }
  }

  FailureNumber ReadAt(int handle, uint64_t offset, void* buffer, size_t size,
                       size_t& got) override {
    got = 0;
    for (;;) {
      ssize_t n = ::pread(handle, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) {
        got = static_cast<size_t>(n);
        return 0;
      }
      FailureNumber failure = 0;
      if (!ReadAgain(handle, errno, false, failure)) return failure;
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
        if (BreakArrived()) return 0;
        continue;
      }
      // A non-blocking descriptor that is full for now: the rest goes once it has room.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitUntilReady(handle, POLLOUT)) return 0;
        continue;
      }
      return WriteFailureNumber(errno);
    }
    return 0;
  }

  FailureNumber Close(int handle) override {
    Remember(handle, HandleInfo{});
    // The descriptor is released even when close() reports EINTR; closing it again could close
    // another file's.
    if (::close(handle) != 0 && errno != EINTR) return WriteFailureNumber(errno);
    return 0;
  }

  bool IsCharacterDevice(int handle) override {
    HandleKind kind = Info(handle).Kind;
    return kind == HandleKind::Terminal || kind == HandleKind::Device;
  }

  bool IsTerminal(int handle) override { return Info(handle).Kind == HandleKind::Terminal; }

  bool IsRegularFile(int handle) override { return Info(handle).Kind == HandleKind::Regular; }

  bool IdentifyHandle(int handle, FileIdentity& identity) override {
    HandleInfo info = Info(handle);
    if (!info.Identified) return false;
    identity = info.Identity;
    return true;
  }

  bool FileSize(int handle, uint64_t& size) override {
    struct stat st;
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  EntryKind KindOfName(std::string_view name) override {
    char path[PathRoom];
    struct stat st;
    if (!ToPath(name, path) || ::stat(path, &st) != 0) return EntryKind::Other;
    return S_ISREG(st.st_mode) ? EntryKind::File
           : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                 : EntryKind::Other;
  }

  bool IdentifyName(std::string_view name, FileIdentity& identity) override {
    char path[PathRoom];
    struct stat st;
    if (!ToPath(name, path) || ::stat(path, &st) != 0) return false;
    identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
  }

  // A pipe's write end polls as an error once its read end is closed everywhere, a socket's as
  // hung up once its peer has gone.
  bool ReaderGone(int handle) override {
    struct stat st;
    if (::fstat(handle, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return false;
    struct pollfd poller = {handle, 0, 0};
    return ::poll(&poller, 1, 0) == 1 && (poller.revents & (POLLERR | POLLHUP)) != 0;
  }

  bool ReadInThisProcess(int handle) override {
    struct stat st;
    if (::fstat(handle, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return false;
    const auto reads = [&](int fd) {
      if (fd == handle) return false;
      const int flags = ::fcntl(fd, F_GETFL);
      struct stat other;
      return flags != -1 && (flags & O_ACCMODE) != O_WRONLY && ::fstat(fd, &other) == 0 &&
             other.st_dev == st.st_dev && other.st_ino == st.st_ino;
    };
    // The process's own list of its descriptors, or, without /proc, every number below the
    // limit on open files, up to a limit far beyond what the tool ever holds.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
      bool found = false;
      while (const struct dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
        if (reads(static_cast<int>(fd))) {
          found = true;
          break;
        }
      }
      ::closedir(dir);
      return found;
    }
    struct rlimit limit;
    rlim_t last = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < last) last = limit.rlim_cur;
    for (rlim_t fd = 0; fd < last; ++fd)
      if (reads(static_cast<int>(fd))) return true;
    return false;
  }

  std::string_view ShownName(std::string_view name, char*) override { return name; }

  static void EndSearch(DirSearch& search) {
    if (search.Handle != nullptr) ::closedir(static_cast<DIR*>(search.Handle));
    search.Handle = nullptr;
    search.Found = false;
  }

  // What an entry is, not following a link: as the folder says, or, where it does not, as the
  // entry itself says.
  static EntryKind KindOf(DIR* dir, const struct dirent* entry) {
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR
             : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    return type == DT_REG ? EntryKind::File : type == DT_DIR ? EntryKind::Folder
           : type == DT_LNK ? EntryKind::Link : EntryKind::Other;
  }

  static FailureNumber Scan(DirSearch& search) {
    DIR* dir = static_cast<DIR*>(search.Handle);
    search.Found = false;
    if (dir == nullptr) return 0;
    for (;;) {
      errno = 0;
      struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        // A directory read that was interrupted leaves its place unchanged: read again.
        if ((errno == EINTR || errno == EAGAIN) && !BreakArrived()) continue;
        const int error = errno;
        EndSearch(search);
        return error == 0 || error == EINTR ? 0 : ReadFailureNumber(error);
      }
      std::string_view name(entry->d_name);
      if (!IsDotEntry(name) && MatchesPattern(name, search.Pattern.View())) {
        search.Name.CutFrom(name);  // a directory entry has at most 255 bytes
        search.Kind = KindOf(dir, entry);
        search.Found = true;
        return 0;
      }
    }
  }

  FailureNumber FindFirst(std::string_view pattern, DirSearch& search) override {
    EndSearch(search);
    search.Pattern = CutTo<MaxNameLength>(NamePattern(pattern, "/"));
    const std::string_view folder = pattern.substr(0, pattern.size() - search.Pattern.Length);
    char path[PathRoom];
    if (!folder.empty() && !ToPath(folder, path)) return 0;  // no such folder: no match
    DIR* dir;
    do {
      errno = 0;
      dir = ::opendir(folder.empty() ? "." : path);
    } while (dir == nullptr && errno == EINTR && !BreakArrived());
    // A folder of a pattern that is not there, or no folder at all, holds no match.
    if (dir == nullptr && !folder.empty() && (errno == ENOENT || errno == ENOTDIR)) return 0;
    if (dir == nullptr) return errno == EINTR ? 0 : ReadFailureNumber(errno);
    search.Handle = dir;
    return Scan(search);
  }

  FailureNumber FindNext(DirSearch& search) override { return Scan(search); }

  bool ExpandsWildcards() override { return false; }

  bool WindowsNames() override { return false; }

  bool CurrentFolder(NameText& folder) override {
    char path[PathRoom];
    if (::getcwd(path, sizeof path) == nullptr) return false;
    const size_t length = std::strlen(path);
    if (length > static_cast<size_t>(NameText::Capacity)) return false;
    folder.CutFrom(std::string_view(path, length));
    return true;
  }

  bool RealFolder(std::string_view folder, NameText& real) override {
    char path[PathRoom];
    if (!ToPath(folder.empty() ? std::string_view(".") : folder, path)) return false;
    // A result longer than a path the system takes would be no name of any use.
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) == nullptr) return false;
    const size_t length = std::strlen(resolved);
    if (length > static_cast<size_t>(NameText::Capacity)) return false;
    real.CutFrom(std::string_view(resolved, length));
    return true;
  }

  size_t NameInUtf8(std::string_view name, char* out, size_t room) override {
    if (name.size() > room) return SIZE_MAX;
    std::memcpy(out, name.data(), name.size());
    return name.size();
  }

  MemoryFigures QueryMemory() override { return ReadMemoryFigures(); }

  uint32_t DescriptorRoom() override {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 65536)
      return UINT32_MAX;
    // The descriptors open now: the process's own list of them, or, without /proc, every
    // number below the limit asked.
    uint32_t open = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
      while (const struct dirent* entry = ::readdir(dir)) open += entry->d_name[0] != '.';
      ::closedir(dir);
      open -= open > 0;  // the directory's own descriptor
    } else {
      for (rlim_t fd = 0; fd < limit.rlim_cur; ++fd)
        open += ::fcntl(static_cast<int>(fd), F_GETFD) != -1;
    }
    return limit.rlim_cur > open ? static_cast<uint32_t>(limit.rlim_cur - open) : 0;
  }

  unsigned ProcessorCount() override {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
  }

  // Nothing is allocated for a thread or in it: the C library would give the first thread to
  // allocate an arena of its own, tens of MiB of the address space that the budget counts on.
  static void* RunThread(void* start) {
    const HostThread& thread = *static_cast<const HostThread*>(start);
    thread.Body(thread.Context);
    return nullptr;
  }

  bool StartThread(void (*body)(void*), void* context, HostThread& thread) override {
    thread.Body = body;
    thread.Context = context;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    // Not the default (the stack limit, often 8 MiB): see ThreadStackSize.
    ::pthread_attr_setstacksize(&attributes, ThreadStackSize);
    // The new thread starts with every signal blocked, so that a break always reaches the
    // thread that ends the run.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    pthread_t id;
    const int refused = ::pthread_create(&id, &attributes, RunThread, &thread);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::pthread_attr_destroy(&attributes);
    if (refused != 0) return false;
    thread.Handle = static_cast<uintptr_t>(id);
    return true;
  }

  void JoinThread(HostThread& thread) override {
    ::pthread_join(static_cast<pthread_t>(thread.Handle), nullptr);
    thread.Handle = 0;
  }

  // A large block is aligned to huge pages, so that its user may put it on them
  // (PreferLargePages): the host does not know what the block is for.
  static constexpr size_t Huge = size_t{2} << 20;

  void PreferLargePages(void* start, size_t size) override {
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + Huge - 1) & ~(uintptr_t{Huge} - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(uintptr_t{Huge} - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }

  void* AllocateBlock(size_t size) override {
    if (size >= Huge && size % Huge == 0) {
      size_t span = size + Huge;
      void* area = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (area != MAP_FAILED) {
        uintptr_t start = reinterpret_cast<uintptr_t>(area);
        uintptr_t aligned = (start + Huge - 1) & ~(uintptr_t{Huge} - 1);
        if (aligned > start) ::munmap(area, aligned - start);
        size_t tail = (start + span) - (aligned + size);
        if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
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
    InstallBreakHandler();
    // A closed pipe or a file-size limit then fails the write instead of killing the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  }

  // Only the break handler goes back. A closed pipe and the file-size limit stay harmless up
  // to the exit: the failure line itself may be written into the pipe that just broke.
  void RestoreHandlers() override { RestoreBreakHandler(); }

  bool BreakRequested() override { return BreakArrived(); }

  int BreakStatus() override { return ::BreakStatus(); }

  [[noreturn]] void Exit(int status) override { std::exit(status); }
};

}  // namespace

FailureNumber OpenFailureNumber(int error) {
  switch (error) {
    case ENOENT:
      return Failure::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Failure::PathNotFound;
    case EMFILE:
    case ENFILE:
      return Failure::TooManyOpenFiles;
    default:
      return Failure::AccessDenied;  // a directory, a read-only file system, any other refusal
  }
}

FailureNumber ReadFailureNumber(int error) {
  return error == EIO ? Failure::ReadFault : Failure::ReadFailed;
}

FailureNumber WriteFailureNumber(int error) {
  switch (error) {
    case EIO:
      return Failure::WriteFault;
    case EROFS:
      return Failure::WriteProtected;
    default:
      return Failure::WriteFailed;  // no space, quota, file too large, a closed pipe, any other
  }
}

Host& PosixHost() {
  static PosixHostImpl host;
  return host;
}

Host& SystemHost() { return PosixHost(); }

std::span<const char* const> CommandArguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::span<const char* const>(argv + 1, static_cast<size_t>(argc - 1));
}

const char* EnvironmentName(const char* variable) { return std::getenv(variable); }

void CatchBreakFromTheStart() { CatchBreak(); }
