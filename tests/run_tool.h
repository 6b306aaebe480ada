// Runs the built tolvarn as a child process in a temporary directory of its own, with a chosen
// command line, standard input, standard output and resource limits, and hands back its exit
// status and the exact bytes it wrote.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A fresh directory under /tmp, removed with everything in it when the sandbox goes.
struct Sandbox {
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The absolute path of Name inside the sandbox.
  std::string Path(std::string_view name) const;

  std::string Dir;
};

// Files inside a sandbox, named relative to it. Failures are test failures.
void WriteFile(const Sandbox& box, std::string_view name, std::string_view bytes);
void MakeDir(const Sandbox& box, std::string_view name);
// Every directory of Path that is missing, as mkdir -p makes them.
void MakeDirs(const Sandbox& box, std::string_view path);
bool Exists(const Sandbox& box, std::string_view name);
std::string ReadFile(const Sandbox& box, std::string_view name);
// The names in a directory of the sandbox ("" for the sandbox itself), sorted.
std::vector<std::string> ListDir(const Sandbox& box, std::string_view name = "");

// Where the child's standard input comes from.
enum class InputFrom {
  Null,        // /dev/null
  Bytes,       // a pipe holding InputBytes, closed after the last byte
  File,        // InputPath, relative to the sandbox unless absolute
  Closed,      // no descriptor 0 at all
  Descriptor,  // InputFd, owned by the caller (a pipe kept open, a terminal)
};

// Where the child's standard output goes.
enum class OutputTo {
  Capture,     // a pipe read into RunResult::Out
  File,        // OutputPath, relative to the sandbox unless absolute ("/dev/full")
  Closed,      // no descriptor 1 at all
  Descriptor,  // OutputFd, owned by the caller
};

struct RunOptions {
  // argv[1] onwards; empty for a run without arguments. An empty string is an argument too.
  std::vector<std::string> Args;
  InputFrom Input = InputFrom::Null;
  std::string InputBytes;
  std::string InputPath;
  int InputFd = -1;
  OutputTo Output = OutputTo::Capture;
  std::string OutputPath;
  int OutputFd = -1;
  // Limits set in the child just before it starts the tool.
  std::optional<rlim_t> AddressSpaceLimit;
  std::optional<rlim_t> FileSizeLimit;
  std::optional<rlim_t> OpenFilesLimit;
  // The user and group the tool runs as (a test process that is root runs it as another user,
  // who has no right to write where that user may not).
  std::optional<uid_t> User;
  gid_t Group = 0;
  // A child still running after this long is killed and the run counts as timed out.
  std::chrono::milliseconds Timeout{20000};
  // A program the tool is started through for this run alone (a tracer and its options),
  // ahead of TOLVARN_E2E_LAUNCHER; the first word is the program's absolute path.
  std::vector<std::string> Launcher;
  // The child leads a process group of its own, and the kill at the deadline takes the whole
  // group: a tool that a launcher started goes with it instead of running on unwatched.
  bool OwnProcessGroup = false;
  // NAME=VALUE settings of the tool's environment beside the test process's own.
  std::vector<std::string> Environment;

  // Chainable settings: WithArgs({"@"}).FeedInput("A.PRG\r\n").LimitFileSize(0).
  RunOptions& FeedInput(std::string bytes);
  RunOptions& InputFromFile(std::string path);
  RunOptions& InputFromFd(int fd);
  RunOptions& CloseInput();
  RunOptions& OutputToFile(std::string path);
  RunOptions& OutputToFd(int fd);
  RunOptions& CloseOutput();
  RunOptions& LimitAddressSpace(rlim_t bytes);
  RunOptions& LimitFileSize(rlim_t bytes);
  RunOptions& LimitOpenFiles(rlim_t count);
  RunOptions& AsUser(uid_t user, gid_t group);
  RunOptions& WithTimeout(std::chrono::milliseconds timeout);
  RunOptions& WithEnvironment(std::string variable);
  // Sets Launcher, and OwnProcessGroup so that the launched program and the tool go together.
  RunOptions& StartThrough(std::vector<std::string> command);
};

RunOptions WithArgs(std::vector<std::string> args);

struct RunResult {
  int ExitCode = -1;  // -1 unless the child exited
  int Signal = 0;     // the signal that ended the child, or 0
  bool TimedOut = false;
  std::string Out;  // standard output, when captured
  // Standard error, always captured; the tool never writes to it. Under TOLVARN_E2E_LAUNCHER
  // Wine's own lines there are in LauncherErr instead: its errors are kept (WINEDEBUG), and
  // a failed test shows them.
  std::string Err;
  std::string LauncherErr;
  uint64_t PeakResident = 0;  // the child's peak resident memory in bytes, once it has ended
};

// A child that has been started and not yet reaped.
struct Child {
  pid_t Pid = -1;
  int InFd = -1;  // the parent's end of the input pipe while bytes remain to be fed
  int OutFd = -1;
  int ErrFd = -1;
  std::string Pending;  // input bytes not yet written
  size_t PendingAt = 0;
  std::chrono::steady_clock::time_point Deadline;
  bool Group = false;  // Pid leads a process group of its own (RunOptions::OwnProcessGroup)
  // For the account of a run through TOLVARN_E2E_LAUNCHER that a failed test shows.
  std::chrono::steady_clock::time_point Started;
  std::string Command;
  RunResult Result;
};

// The tool under test: the one built beside the tests, or the one TOLVARN_E2E_BINARY names,
// started through TOLVARN_E2E_LAUNCHER when that is set (wine, for the Windows build).
std::string ToolBinary();
std::string ToolLauncher();
// Whether the tool under test is the Windows build; tests of what only a POSIX host has
// (signals, FIFOs, resource limits, /proc) skip themselves there.
bool ToolIsWindows();
// Whether the tool is built with a sanitizer, as the tests are: their runtime needs /proc
// and refuses to run under ptrace or an address-space limit.
bool ToolIsSanitized();
// Built with ThreadSanitizer, whose bookkeeping of each thread adds to the tool's memory.
bool ToolIsThreadSanitized();
// Built to count its coverage: at its exit the tool writes its counters into files of the
// build, which a user without the right to write there, or a limit on open files, keeps from
// it, and it complains on the standard error stream.
bool ToolCountsCoverage();
// False under ThreadSanitizer, whose runtime lets SIGXFSZ kill the process although the tool
// ignores it.
bool ToolIgnoresFileSizeSignal();

// Starts the tool in Box's directory.
Child Launch(const Sandbox& box, const RunOptions& options);
// Collects output until Out holds Text, the child closes its output, or Wait has passed.
// True when Text was seen.
bool WaitForOutput(Child& child, std::string_view text, std::chrono::milliseconds wait);
// Collects the rest of the output and reaps the child, killing it at its deadline.
RunResult Finish(Child& child);
// Waits, collecting output, until the child runs the tool and sleeps (waiting for input).
// True when it does within Wait.
bool WaitUntilBlocked(Child& child, std::chrono::milliseconds wait);
// The child's address space in bytes (VmSize), or 0 when it cannot be read.
uint64_t AddressSpaceOf(const Child& child);
// The address space the tool occupies once started (taken while it waits for its list on a
// pipe), or 0 when it cannot be told.
uint64_t StartedAddressSpace();

RunResult RunTool(const Sandbox& box, const RunOptions& options);

// DOS text: every line followed by CR LF.
std::string DosText(const std::vector<std::string>& lines);
// The same without a line end after the last line.
std::string DosTextNoFinalEnd(const std::vector<std::string>& lines);
