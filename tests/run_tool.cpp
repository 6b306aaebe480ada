// The child-process harness of the end-to-end tests: fork and execve of the built tool, pipes
// pumped with poll, and a kill at the deadline so that no test can hang.
#include "tests/run_tool.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tests/launcher_output.h"

#ifndef TOLVARN_BINARY
#error "TOLVARN_BINARY must name the built tool"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string Resolve(const Sandbox& box, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : box.Path(path);
}

// Writes what the input pipe takes now; closes it once everything is written, so that the
// tool sees the end of its input.
void FeedInput(Child& child) {
  while (child.InFd >= 0 && child.PendingAt < child.Pending.size()) {
    ssize_t n = ::write(child.InFd, child.Pending.data() + child.PendingAt,
                        child.Pending.size() - child.PendingAt);
    if (n > 0) {
      child.PendingAt += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    CloseFd(child.InFd);  // the tool closed its end: the rest cannot be delivered
    return;
  }
  CloseFd(child.InFd);
}

// Reads what is there now; false once the writer has gone.
bool Drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// One round of poll over the child's pipes, waiting at most until Until.
void Pump(Child& child, Clock::time_point until) {
  pollfd fds[3];
  int count = 0;
  if (child.InFd >= 0) fds[count++] = pollfd{child.InFd, POLLOUT, 0};
  if (child.OutFd >= 0) fds[count++] = pollfd{child.OutFd, POLLIN, 0};
  if (child.ErrFd >= 0) fds[count++] = pollfd{child.ErrFd, POLLIN, 0};
  if (count == 0) return;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  if (::poll(fds, static_cast<nfds_t>(count), timeout) <= 0) return;
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == child.InFd) {
      FeedInput(child);
    } else if (fds[i].fd == child.OutFd) {
      if (!Drain(child.OutFd, child.Result.Out)) CloseFd(child.OutFd);
    } else if (fds[i].fd == child.ErrFd) {
      if (!Drain(child.ErrFd, child.Result.Err)) CloseFd(child.ErrFd);
    }
  }
}

// Makes Fd the child's descriptor Target, kept open across the execve.
bool MoveTo(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;  // dup2 would leave close-on-exec set
  return ::dup2(fd, target) == target;
}

// Runs in the child between fork and execve: only async-signal-safe calls.
[[noreturn]] void StartChild(const char* dir, int in, int out, int err, bool closeIn,
                             bool closeOut, bool fixedLayout, const RunOptions& options,
                             char* const argv[], char* const envp[]) {
  if (in >= 0 && !MoveTo(in, 0)) ::_exit(126);
  if (out >= 0 && !MoveTo(out, 1)) ::_exit(126);
  if (!MoveTo(err, 2)) ::_exit(126);
  if (closeIn) ::close(0);
  if (closeOut) ::close(1);
  if (options.OwnProcessGroup) ::setpgid(0, 0);
  if (::chdir(dir) != 0) ::_exit(126);
  // The tool starts with the signal state of a shell's child, whatever the test runner set.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(SIGINT, &plain, nullptr);
  ::sigaction(SIGPIPE, &plain, nullptr);
  ::sigaction(SIGXFSZ, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Debian's Wine has no preloader to reserve its fixed addresses before anything else is
  // mapped. Its loader lies at 0x7d000000, and the kernel starts the loader's heap at a random
  // place in the GiB above it: about once in 3,000 starts the heap covers 0x7ffe0000, where
  // Wine must map the shared user data, and Wine gives up there ("failed to map the shared
  // user data", exit status 1) before the tool starts. Without the randomisation the heap
  // follows the loader's own few pages. The setting passes on to whatever the child starts (the
  // wineserver, Wine under a recipe's shell); where it is refused, the run goes on without it.
  if (fixedLayout) {
    const int current = ::personality(0xffffffff);
    if (current != -1) ::personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE);
  }
  if (options.FileSizeLimit) {
    struct rlimit limit {*options.FileSizeLimit, *options.FileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (options.OpenFilesLimit) {
    struct rlimit limit {*options.OpenFilesLimit, *options.OpenFilesLimit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
  }
  if (options.AddressSpaceLimit) {
    struct rlimit limit {*options.AddressSpaceLimit, *options.AddressSpaceLimit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  // The tool gets the three standard descriptors and nothing else of the test process (ctest
  // and the test runner may hold others open), as a program started from a shell does.
  ::close_range(3, ~0U, 0);
  if (options.User) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(options.Group) != 0 ||
        ::setuid(*options.User) != 0)
      ::_exit(126);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// The command line as a shell would take it back, for a failed test's account of the run.
std::string CommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n'\"\\$*?;&|<>()") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '\'';
    for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// How a finished run went, as a failed test shows it beside what Wine wrote.
std::string Summary(const Child& child) {
  const RunResult& run = child.Result;
  const double seconds = std::chrono::duration<double>(Clock::now() - child.Started).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.3f s", seconds);
  std::string how = run.TimedOut        ? "killed at its deadline"
                    : run.Signal != 0   ? "ended by signal " + std::to_string(run.Signal)
                    : run.ExitCode >= 0 ? "exit status " + std::to_string(run.ExitCode)
                                        : "not reaped";
  return child.Command + ": " + how + ", reaped " + took + " after its start, " +
         std::to_string(run.Out.size()) + " bytes of output captured";
}

}  // namespace

Sandbox::Sandbox() {
  char pattern[] = "/tmp/tolvarn-e2e-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << Errno("mkdtemp");
    return;
  }
  Dir = pattern;
}

Sandbox::~Sandbox() {
  if (!Dir.empty()) ::nftw(Dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string Sandbox::Path(std::string_view name) const {
  return name.empty() ? Dir : Dir + "/" + std::string(name);
}

void WriteFile(const Sandbox& box, std::string_view name, std::string_view bytes) {
  std::string path = box.Path(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << Errno(("open " + path).c_str());
    return;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ADD_FAILURE() << Errno(("write " + path).c_str());
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void MakeDir(const Sandbox& box, std::string_view name) {
  std::string path = box.Path(name);
  if (::mkdir(path.c_str(), 0755) != 0) ADD_FAILURE() << Errno(("mkdir " + path).c_str());
}

void MakeDirs(const Sandbox& box, std::string_view path) {
  for (size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    if (slash == 0) continue;
    const std::string dir = box.Path(path.substr(0, slash));
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
      ADD_FAILURE() << Errno(("mkdir " + dir).c_str());
  }
  const std::string dir = box.Path(path);
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    ADD_FAILURE() << Errno(("mkdir " + dir).c_str());
}

bool Exists(const Sandbox& box, std::string_view name) {
  struct stat st;
  return ::lstat(box.Path(name).c_str(), &st) == 0;
}

std::string ReadFile(const Sandbox& box, std::string_view name) {
  std::string path = box.Path(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << Errno(("open " + path).c_str());
    return {};
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::vector<std::string> ListDir(const Sandbox& box, std::string_view name) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(box.Path(name).c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << Errno(("opendir " + box.Path(name)).c_str());
    return names;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

RunOptions WithArgs(std::vector<std::string> args) {
  RunOptions options;
  options.Args = std::move(args);
  return options;
}

RunOptions& RunOptions::FeedInput(std::string bytes) {
  Input = InputFrom::Bytes;
  InputBytes = std::move(bytes);
  return *this;
}

RunOptions& RunOptions::InputFromFile(std::string path) {
  Input = InputFrom::File;
  InputPath = std::move(path);
  return *this;
}

RunOptions& RunOptions::InputFromFd(int fd) {
  Input = InputFrom::Descriptor;
  InputFd = fd;
  return *this;
}

RunOptions& RunOptions::CloseInput() {
  Input = InputFrom::Closed;
  return *this;
}

RunOptions& RunOptions::OutputToFile(std::string path) {
  Output = OutputTo::File;
  OutputPath = std::move(path);
  return *this;
}

RunOptions& RunOptions::OutputToFd(int fd) {
  Output = OutputTo::Descriptor;
  OutputFd = fd;
  return *this;
}

RunOptions& RunOptions::CloseOutput() {
  Output = OutputTo::Closed;
  return *this;
}

RunOptions& RunOptions::LimitAddressSpace(rlim_t bytes) {
  AddressSpaceLimit = bytes;
  return *this;
}

RunOptions& RunOptions::LimitFileSize(rlim_t bytes) {
  FileSizeLimit = bytes;
  return *this;
}

RunOptions& RunOptions::LimitOpenFiles(rlim_t count) {
  OpenFilesLimit = count;
  return *this;
}

RunOptions& RunOptions::WithTimeout(std::chrono::milliseconds timeout) {
  Timeout = timeout;
  return *this;
}

RunOptions& RunOptions::AsUser(uid_t user, gid_t group) {
  User = user;
  Group = group;
  return *this;
}

RunOptions& RunOptions::WithEnvironment(std::string variable) {
  Environment.push_back(std::move(variable));
  return *this;
}

RunOptions& RunOptions::StartThrough(std::vector<std::string> command) {
  Launcher = std::move(command);
  OwnProcessGroup = true;
  return *this;
}

std::string ToolBinary() {
  const char* chosen = std::getenv("TOLVARN_E2E_BINARY");
  return chosen != nullptr && *chosen != '\0' ? chosen : TOLVARN_BINARY;
}

std::string ToolLauncher() {
  const char* chosen = std::getenv("TOLVARN_E2E_LAUNCHER");
  return chosen != nullptr ? chosen : "";
}

bool ToolIsWindows() {
  std::string binary = ToolBinary();
  return binary.size() > 4 && binary.compare(binary.size() - 4, 4, ".exe") == 0;
}

bool ToolIsThreadSanitized() {
#if defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
  return __has_feature(thread_sanitizer);
#else
  return false;
#endif
}

bool ToolCountsCoverage() {
#if defined(TOLVARN_COVERAGE)
  return true;
#else
  return false;
#endif
}

bool ToolIsSanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer) || ToolIsThreadSanitized();
#else
  return ToolIsThreadSanitized();
#endif
}

bool ToolIgnoresFileSizeSignal() { return !ToolIsThreadSanitized(); }

Child Launch(const Sandbox& box, const RunOptions& options) {
  Child child;
  child.Started = Clock::now();
  child.Deadline = child.Started + options.Timeout;
  // The parent survives a tool that stops reading its input early.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args = options.Launcher;
  if (!ToolLauncher().empty()) args.push_back(ToolLauncher());
  args.push_back(ToolBinary());
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const bool fixedLayout = ToolIsWindows() && !ToolLauncher().empty();
  if (!ToolLauncher().empty()) {
    std::vector<std::string> words = options.Environment;  // the run's own settings first
    words.insert(words.end(), args.begin(), args.end());
    child.Command = CommandLine(words) + " (in " + box.Dir + ")";
  }

  int in = -1, out = -1;
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  switch (options.Input) {
    case InputFrom::Null:
      in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case InputFrom::Bytes:
      if (::pipe2(inPipe, O_CLOEXEC) != 0) ADD_FAILURE() << Errno("pipe2");
      in = inPipe[0];
      child.InFd = inPipe[1];
      child.Pending = options.InputBytes;
      SetNonBlocking(child.InFd);
      // What the pipe holds is written before the tool starts, so that its reads see the
      // bytes in the same pieces on every run.
      FeedInput(child);
      break;
    case InputFrom::File:
      in = ::open(Resolve(box, options.InputPath).c_str(), O_RDONLY | O_CLOEXEC);
      if (in < 0) ADD_FAILURE() << Errno(("open " + options.InputPath).c_str());
      break;
    case InputFrom::Closed:
      break;
    case InputFrom::Descriptor:
      in = options.InputFd;
      break;
  }
  switch (options.Output) {
    case OutputTo::Capture:
      if (::pipe2(outPipe, O_CLOEXEC) != 0) ADD_FAILURE() << Errno("pipe2");
      out = outPipe[1];
      child.OutFd = outPipe[0];
      break;
    case OutputTo::File:
      out = ::open(Resolve(box, options.OutputPath).c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0) ADD_FAILURE() << Errno(("open " + options.OutputPath).c_str());
      break;
    case OutputTo::Closed:
      break;
    case OutputTo::Descriptor:
      out = options.OutputFd;
      break;
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) ADD_FAILURE() << Errno("pipe2");
  child.ErrFd = errPipe[0];

  // The test process's environment, with the run's own settings in place of any of the same
  // name; made before the fork, which leaves the child only async-signal-safe calls.
  std::vector<std::string> variables = options.Environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& own : options.Environment)
      replaced = replaced || entry.substr(0, entry.find('=') + 1) == own.substr(0, own.find('=') + 1);
    if (!replaced) variables.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0)
    StartChild(box.Dir.c_str(), in, out, errPipe[1], options.Input == InputFrom::Closed,
               options.Output == OutputTo::Closed, fixedLayout, options, argv.data(),
               envp.data());
  if (pid < 0) ADD_FAILURE() << Errno("fork");
  child.Pid = pid;
  // Set from both sides, so that the group exists before either of them goes on.
  if (pid > 0 && options.OwnProcessGroup) {
    ::setpgid(pid, pid);
    child.Group = true;
  }

  // The child holds its own copies now; descriptors the caller passed stay the caller's.
  if (options.Input != InputFrom::Descriptor && in >= 0) ::close(in);
  if (options.Output != OutputTo::Descriptor && out >= 0) ::close(out);
  ::close(errPipe[1]);
  if (child.OutFd >= 0) SetNonBlocking(child.OutFd);
  SetNonBlocking(child.ErrFd);
  if (pid < 0) {
    CloseFd(child.InFd);
    CloseFd(child.OutFd);
    CloseFd(child.ErrFd);
  }
  return child;
}

bool WaitForOutput(Child& child, std::string_view text, std::chrono::milliseconds wait) {
  Clock::time_point until = std::min(Clock::now() + wait, child.Deadline);
  for (;;) {
    if (child.Result.Out.find(text) != std::string::npos) return true;
    if (Clock::now() >= until || child.OutFd < 0) return false;
    Pump(child, until);
  }
}

RunResult Finish(Child& child) {
  if (child.Pid < 0) return child.Result;
  // Output first: a child blocked on a full pipe would never exit. Once the child itself has
  // exited, everything it wrote is in the pipes: a process it started (the wine server) may
  // hold them open for seconds more, and is not waited for.
  int status = 0;
  struct rusage usage {};
  bool reaped = false;
  while (!reaped && (child.OutFd >= 0 || child.ErrFd >= 0) && Clock::now() < child.Deadline) {
    Pump(child, std::min(child.Deadline, Clock::now() + std::chrono::milliseconds(20)));
    reaped = ::wait4(child.Pid, &status, WNOHANG, &usage) == child.Pid;
  }
  while (!reaped) {
    pid_t done = ::wait4(child.Pid, &status, WNOHANG, &usage);
    if (done == child.Pid) break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << Errno("wait4");
      break;
    }
    if (Clock::now() >= child.Deadline && !child.Result.TimedOut) {
      child.Result.TimedOut = true;
      ::kill(child.Group ? -child.Pid : child.Pid, SIGKILL);
    }
    struct timespec pause {0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status)) child.Result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) child.Result.Signal = WTERMSIG(status);
  child.Result.PeakResident = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // kept in KiB
  // What the child wrote before it ended is kept even after a kill.
  if (child.OutFd >= 0) Drain(child.OutFd, child.Result.Out);
  if (child.ErrFd >= 0) Drain(child.ErrFd, child.Result.Err);
  CloseFd(child.InFd);
  CloseFd(child.OutFd);
  CloseFd(child.ErrFd);
  child.Pid = -1;
  if (!ToolLauncher().empty()) {
    LauncherSplit split = SplitLauncherLines(child.Result.Err);
    child.Result.Err = std::move(split.Tool);
    child.Result.LauncherErr = std::move(split.Launcher);
    NoteLauncherRun(Summary(child), child.Result.LauncherErr);
  }
  EXPECT_FALSE(child.Result.TimedOut) << "tolvarn was killed at its deadline";
  return child.Result;
}

namespace {

std::string ProcFile(pid_t pid, const char* name) {
  std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// The state letter of /proc/PID/stat: it follows the command name in parentheses.
char StateOf(pid_t pid) {
  std::string stat = ProcFile(pid, "stat");
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// The system call in which the tool's own thread sleeps waiting for input or output (its
// line in /proc/PID/syscall, which holds the arguments too), or empty: not asleep, or asleep
// in a futex, which is where it waits for its readers. The futex is call 202 of a 64-bit
// process and 240 of a 32-bit one on x86; neither number is a call the tool waits in
// otherwise. Elsewhere the sleep alone tells.
std::string WaitingCall(pid_t pid) {
  if (StateOf(pid) != 'S') return {};
#if defined(__x86_64__)
  std::string text = ProcFile(pid, "syscall");
  const long call = std::strtol(text.c_str(), nullptr, 10);
  if (text.empty() || call == 202 || call == 240) return {};
  return text;
#else
  return "asleep";
#endif
}

}  // namespace

bool WaitUntilBlocked(Child& child, std::chrono::milliseconds wait) {
  Clock::time_point until = std::min(Clock::now() + wait, child.Deadline);
  // A wait for input lasts: the same call seen twice a little apart is one, where a short
  // sleep in an open or a read of a busy disk is not.
  std::string seen;
  for (;;) {
    // The command name changes at the execve, so a sleeping fork of the test does not count.
    std::string call =
        ProcFile(child.Pid, "comm") == "tolvarn\n" ? WaitingCall(child.Pid) : std::string();
    if (!call.empty() && call == seen) return true;
    seen = call;
    if (Clock::now() >= until) return !seen.empty();
    Pump(child, std::min(until, Clock::now() + std::chrono::milliseconds(15)));
    if (child.OutFd < 0 && child.ErrFd < 0) {
      struct timespec pause {0, 15'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
}

uint64_t AddressSpaceOf(const Child& child) {
  std::string status = ProcFile(child.Pid, "status");
  size_t at = status.find("\nVmSize:");
  if (at == std::string::npos) return 0;
  return std::strtoull(status.c_str() + at + 8, nullptr, 10) * 1024;  // strtoull skips the tab
}

RunResult RunTool(const Sandbox& box, const RunOptions& options) {
  Child child = Launch(box, options);
  return Finish(child);
}

std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string DosTextNoFinalEnd(const std::vector<std::string>& lines) {
  std::string text = DosText(lines);
  if (!lines.empty()) text.resize(text.size() - 2);
  return text;
}

uint64_t StartedAddressSpace() {
  Sandbox box;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
  RunOptions options = WithArgs({"@"});
  options.InputFromFd(fds[0]);
  Child child = Launch(box, options);
  ::close(fds[0]);
  const uint64_t size =
      WaitUntilBlocked(child, std::chrono::seconds(5)) ? AddressSpaceOf(child) : 0;
  ::kill(child.Pid, SIGKILL);
  Finish(child);
  ::close(fds[1]);
  return size;
}
