// Which errors are real for which call: what the kernel can answer for the files, descriptors
// and memory the tool works with, so that a fault run shows a situation a user can meet.
#include "tests/syscall_errors.h"

#include <algorithm>

namespace {

struct CallErrors {
  std::string_view Call;
  std::vector<std::string_view> Errors;
};

const CallErrors Table[] = {
    // EINTR too: an open of a FIFO or of a slow device waits, and a signal can end the wait.
    {"openat", {"EACCES", "EMFILE", "ENOENT", "EIO", "EINTR"}},
    {"open", {"EACCES", "EMFILE", "ENOENT", "EIO", "EINTR"}},
    {"read", {"EIO", "EINTR", "EAGAIN"}},
    {"pread64", {"EIO", "EINTR", "EAGAIN"}},
    {"readv", {"EIO", "EINTR", "EAGAIN"}},
    {"write", {"ENOSPC", "EIO", "EINTR", "EAGAIN"}},
    {"pwrite64", {"ENOSPC", "EIO", "EINTR", "EAGAIN"}},
    {"writev", {"ENOSPC", "EIO", "EINTR", "EAGAIN"}},
    {"close", {"EIO", "EINTR"}},
    {"fstat", {"EIO"}},
    {"newfstatat", {"EIO"}},
    {"stat", {"EIO"}},
    {"lstat", {"EIO"}},
    {"statx", {"EIO"}},
    {"fcntl", {"EBADF", "EINVAL"}},
    {"mmap", {"ENOMEM"}},
    {"munmap", {"EINVAL", "ENOMEM"}},
    {"madvise", {"EINVAL", "ENOMEM"}},
    {"mprotect", {"ENOMEM"}},
    {"mremap", {"ENOMEM"}},
    // ENOENT is left out: the C library reads it as the end of a directory removed meanwhile.
    {"getdents64", {"EIO", "ENOMEM"}},
    {"prlimit64", {"EPERM"}},
    {"getrlimit", {"EINVAL"}},
    {"sysinfo", {"EFAULT"}},
    {"rt_sigaction", {"EINVAL"}},
    {"rt_sigprocmask", {"EINVAL"}},
    {"ioctl", {"ENOTTY", "EIO"}},
    {"poll", {"EINTR", "ENOMEM"}},
    {"ppoll", {"EINTR", "ENOMEM"}},
    {"select", {"EINTR", "ENOMEM"}},
    {"pselect6", {"EINTR", "ENOMEM"}},
    {"pipe2", {"EMFILE"}},
    {"dup", {"EMFILE"}},
    {"dup2", {"EBADF", "EINTR"}},
    {"dup3", {"EBADF", "EINTR"}},
    {"lseek", {"EINVAL"}},
    {"fsync", {"EIO", "ENOSPC"}},
    {"fdatasync", {"EIO", "ENOSPC"}},
    // The report is emptied once it is known to be none of the run's files: EINTR when a
    // signal cuts the wait for the file system short, EPERM for a file sealed against
    // shrinking (a memory file handed to the tool by its caller).
    {"ftruncate", {"EIO", "EINTR", "EPERM"}},
    {"getrandom", {"EAGAIN"}},
    {"nanosleep", {"EINTR"}},
    {"clock_nanosleep", {"EINTR"}},
};

// Calls whose failure is no error return, or that cannot fail at all. brk answers a refusal
// with the old break instead of an error, and the allocator then takes memory from mmap.
constexpr std::string_view NeverFailed[] = {
    "exit",   "exit_group", "rt_sigreturn", "restart_syscall", "execve",  "brk",
    "getpid", "gettid",     "getppid",      "getuid",          "geteuid", "getgid",
    "getegid", "set_tid_address", "sched_yield", "umask",
};

// Nearly every call refuses bad arguments, and most can meet a device error.
const std::vector<std::string_view> DefaultErrors = {"EINVAL", "EIO"};

}  // namespace

std::vector<std::string_view> ErrorsToInject(std::string_view call) {
  if (std::find(std::begin(NeverFailed), std::end(NeverFailed), call) != std::end(NeverFailed))
    return {};
  for (const CallErrors& entry : Table)
    if (entry.Call == call) return entry.Errors;
  return DefaultErrors;
}

bool AsksForRetry(std::string_view error) { return error == "EINTR" || error == "EAGAIN"; }

int ReadFailureFor(std::string_view error) { return error == "EIO" ? 161 : 100; }

int WriteFailureFor(std::string_view error) {
  if (error == "EIO") return 160;
  if (error == "EROFS") return 150;
  return 101;
}
