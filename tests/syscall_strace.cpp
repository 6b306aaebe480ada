// strace's options for the fault runs. An error is injected with --seccomp-bpf, so that only
// the call it is in stops the tool; a signal is not, because strace 6.1 does not deliver an
// injected signal at the stops that filter makes.
#include "tests/syscall_strace.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <cstdlib>

#include "tests/run_tool.h"

extern char** environ;

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t end = dirs.find(':');
    std::string candidate = std::string(dirs.substr(0, end)) + "/strace";
    if (candidate[0] == '/' && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    dirs = end == std::string_view::npos ? std::string_view() : dirs.substr(end + 1);
  }
  return {};
}

std::string StraceRefusal(const std::string& strace, const std::vector<std::string>& options) {
  // strace tracing itself printing its version: no other program is needed.
  std::vector<std::string> args = {strace};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-qq", "-o", "/dev/null", strace, "-V"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return "no pipe for strace's messages";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  int failed = ::posix_spawn(&pid, strace.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  std::string messages;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) messages.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  ::close(err[0]);
  std::string shown = "strace";
  for (const std::string& option : options) shown += " " + option;
  if (failed != 0) return shown + ": " + strace + " cannot be started";
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return shown + " cannot trace a child here: " + messages;
  if (!messages.empty()) return shown + " complains: " + messages;
  return {};
}

Strace UsableStrace(std::string& why) {
  // strace's when= counts the calls of the whole process: readers on threads of their own
  // would make that count differ from run to run. The runs under strace read on one thread.
  ::setenv("TOLVARN_WORKERS", "1", 1);
  Strace strace;
  if (ToolIsWindows()) {
    why = "system calls are injected into a Linux process";
  } else if (ToolIsSanitized()) {
    why = "the sanitizers make system calls of their own after main, and LeakSanitizer refuses "
          "to run under ptrace";
  } else if (!ToolLauncher().empty()) {
    why = "strace would trace the launcher " + ToolLauncher() + ", not the tool";
  } else if (std::string path = FindStrace(); path.empty()) {
    why = "strace is not installed (Debian package strace)";
  } else if (why = StraceRefusal(path, {"-f"}); why.empty()) {
    strace.Path = path;
    strace.Filter = StraceRefusal(path, {"-f", "--seccomp-bpf"}).empty();
  }
  return strace;
}

bool ToolIs32Bit() {
  // The fifth byte of an ELF header is its class: 1 for 32-bit programs.
  int fd = ::open(ToolBinary().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[5] = {};
  bool elf32 = ::read(fd, header, sizeof header) == 5 && header[0] == 0x7f && header[1] == 'E' &&
               header[4] == 1;
  ::close(fd);
  return elf32;
}

std::vector<std::string> StackTraceCommand(const Strace& strace) {
  return {strace.Path, "-f", "-k", "-qq", "-o", "/dev/stdout"};
}

std::vector<std::string> TraceCommand(const Strace& strace, const std::string& traceFile) {
  return {strace.Path, "-f", "-qq", "-o", traceFile};
}

std::vector<std::string> FaultCommand(const Strace& strace, const InjectionPoint& point,
                                      const std::string& traceFile) {
  const std::string& name = point.Call.Name;
  std::string inject = "inject=" + name;
  if (!point.Error.empty()) inject += ":error=" + point.Error;
  if (point.How != Fault::Error) inject += ":signal=SIGINT";
  inject += ":when=" + std::to_string(point.Call.Occurrence);
  std::vector<std::string> command = {strace.Path, "-f", "-qq", "-o", traceFile};
  if (point.How == Fault::Error && strace.Filter) command.push_back("--seccomp-bpf");
  command.insert(command.end(), {"-e", "trace=" + name, "-e", inject});
  return command;
}

bool ShowsFault(const InjectionPoint& point, std::string_view trace) {
  bool error = trace.find("(INJECTED)") != std::string_view::npos;
  bool signal = trace.find("--- SIGINT ") != std::string_view::npos;
  switch (point.How) {
    case Fault::Error:
      return error;
    case Fault::Break:
      return signal;
    case Fault::InterruptingBreak:
      return error && signal;
  }
  return false;
}
