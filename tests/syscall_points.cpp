// Follows the descriptors through the clean trace to tell what each call was about: one of
// the tool's own files, a file read only for the memory estimate, or the directory search.
#include "tests/syscall_points.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "tests/syscall_errors.h"

namespace {

// Own is the fallback: an opened path that is neither a memory figure nor opened with O_DIRECTORY
// counts as the tool's own, and so do descriptors 0 to 2.
enum class FileKind { Own, MemoryFigure, Directory };

// What the checks need to know of one call of the clean run.
struct CallRole {
  bool MemoryEstimate = false;  // only feeds the capacity figure
  bool OwnRead = false;         // reads a source, the list or the standard input
  bool OwnWrite = false;        // writes the report or the console
  // A close on an Own descriptor, whether it was read or written; ForError expects a write failure
  // number for both.
  bool OwnClose = false;
  bool DirectoryRead = false;   // reads the entries of the *.PRG search
  bool OnDirectory = false;     // opens, reads or closes the directory of the search
  bool OnConsole = false;       // works on descriptor 1
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsMemoryFigureFile(std::string_view path) {
  return path == "/proc/meminfo" || StartsWith(path, "/proc/self/") ||
         StartsWith(path, "/sys/fs/cgroup/");
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

bool IsRead(std::string_view name) { return IsOneOf(name, {"read", "pread64", "readv", "preadv"}); }

bool IsWrite(std::string_view name) {
  return IsOneOf(name, {"write", "pwrite64", "writev", "pwritev"});
}

// Walks the whole trace, start-up included, so that a descriptor opened before main is known.
std::vector<CallRole> RolesOf(const std::vector<TracedCall>& calls) {
  // The standard descriptors are open before the first traced call, so no open in the trace would
  // introduce them.
  std::map<int, FileKind> open = {{0, FileKind::Own}, {1, FileKind::Own}, {2, FileKind::Own}};
  std::vector<CallRole> roles;
  for (const TracedCall& call : calls) {
    CallRole role;
    int fd = DescriptorArgument(call);
    // Looked up before the call takes effect, so that a close still finds the kind of the
    // descriptor it releases.
    auto known = fd >= 0 ? open.find(fd) : open.end();
    std::optional<long long> returned = ReturnValue(call);
    // A call without a return value counts as not succeeded and adds no descriptor.
    bool succeeded = returned && *returned >= 0;
    role.OnConsole = fd == 1;
    if (IsOneOf(call.Name, {"openat", "open"})) {
      std::string path = QuotedArgument(call);
      // The path is tested before the flag: a directory under /sys/fs/cgroup/ opened with
      // O_DIRECTORY is a memory figure, not the search.
      FileKind kind = IsMemoryFigureFile(path) ? FileKind::MemoryFigure
                      : call.Args.find("O_DIRECTORY") != std::string::npos ? FileKind::Directory
                                                                            : FileKind::Own;
      role.MemoryEstimate = kind == FileKind::MemoryFigure;
      role.OnDirectory = kind == FileKind::Directory;
      // Assignment rather than insert, because the kernel reuses numbers: descriptor 3 may be a
      // cgroup file first and a source later.
      if (succeeded) open[static_cast<int>(*returned)] = kind;
    } else if (IsOneOf(call.Name, {"prlimit64", "getrlimit", "ugetrlimit", "sysinfo"})) {
      // prlimit64 with no new limit is getrlimit: the limits the estimate is taken under.
      role.MemoryEstimate =
          call.Name != "prlimit64" || call.Args.find(", NULL, ") != std::string::npos;
    } else if (known != open.end()) {
      FileKind kind = known->second;
      role.MemoryEstimate = kind == FileKind::MemoryFigure;
      role.OnDirectory = kind == FileKind::Directory;
      role.DirectoryRead = kind == FileKind::Directory && call.Name == "getdents64";
      role.OwnRead = kind == FileKind::Own && IsRead(call.Name);
      role.OwnWrite = kind == FileKind::Own && IsWrite(call.Name);
      role.OwnClose = kind == FileKind::Own && call.Name == "close";
      if (call.Name == "close") {
        // Erased whatever the close returned, since Linux releases the descriptor even when close
        // reports EIO or EINTR.
        open.erase(known);
      } else if (IsOneOf(call.Name, {"dup", "dup2", "dup3"}) ||
                 (call.Name == "fcntl" && call.Args.find("F_DUPFD") != std::string::npos)) {
        // The copy inherits the kind of its source; for dup2 and dup3 this also replaces what the
        // target number stood for.
        if (succeeded) open[static_cast<int>(*returned)] = kind;
      }
    }
    roles.push_back(role);
  }
  return roles;
}

Expectation ForError(const CallRole& role, std::string_view error) {
  Expectation expect;
  expect.ConsoleMayGo = role.OnConsole;
  // Tested first, so a source read failing with EINTR expects the clean result and not failure
  // 100. An error in a memory estimate call likewise may not alter console or report.
  if (AsksForRetry(error) || role.MemoryEstimate) {
    expect.Unchanged = true;
  } else if (role.OwnRead || role.DirectoryRead) {
    expect.Failure = ReadFailureFor(error);
    expect.NoReport = true;
  } else if (role.OwnWrite || role.OwnClose) {
    // With EIO a write or close expects 160, with ENOSPC 101. NoReport stays false, as the report
    // may already be partly written.
    expect.Failure = WriteFailureFor(error);
  }
  // A call with no role, such as an mmap failing with ENOMEM, sets no outcome of its own; only the
  // checks for every run apply.
  return expect;
}

std::set<size_t> Chosen(const std::vector<CallRole>& roles, size_t startup, size_t end,
                        CallChoice choice) {
  // Neighbours overlap, and the set keeps each index once and in trace order: directory calls at
  // 10, 11 and 12 give 9 to 13. The bounds keep neighbours out of start-up and out of the calls
  // from end on.
  std::set<size_t> chosen;
  for (size_t i = startup; i < end; ++i) {
    if (choice == CallChoice::All) {
      chosen.insert(i);
    } else if (roles[i].OnDirectory) {
      if (i > startup) chosen.insert(i - 1);
      chosen.insert(i);
      if (i + 1 < end) chosen.insert(i + 1);
    }
  }
  return chosen;
}

}  // namespace

size_t EndOfToolCalls(const std::vector<TracedCall>& calls) {
  // The first call naming such a file ends the tool's part; everything after it is left out,
  // whatever it works on.
  for (size_t i = 0; i < calls.size(); ++i) {
    std::string path = QuotedArgument(calls[i]);
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".gcda") == 0) return i;
  }
  return calls.size();
}

std::vector<InjectionPoint> InjectionPoints(const std::vector<TracedCall>& calls, size_t startup,
                                            size_t end, CallChoice choice) {
  // Built from the whole trace, so that roles and calls share their indices; end must not exceed
  // the size of calls.
  std::vector<CallRole> roles = RolesOf(calls);
  std::vector<InjectionPoint> points;
  for (size_t i : Chosen(roles, startup, end, choice)) {
    const TracedCall& call = calls[i];
    // Calls that are never failed yield an empty list and so no error points. A read yields three
    // errors and two breaks, five points in all.
    for (std::string_view error : ErrorsToInject(call.Name))
      points.push_back({call, Fault::Error, std::string(error), ForError(roles[i], error)});
    if (IsRead(call.Name) || IsWrite(call.Name)) {
      Expectation broken;
      broken.Break = true;
      // The empty error makes FaultCommand inject the signal alone; the EINTR of the next point
      // makes the call fail as well.
      points.push_back({call, Fault::Break, "", broken});
      points.push_back({call, Fault::InterruptingBreak, "EINTR", broken});
    }
  }
  return points;
}

std::string FaultName(const InjectionPoint& point) {
  switch (point.How) {
    case Fault::Error:
      return point.Error;
    case Fault::Break:
      return "SIGINT";
    case Fault::InterruptingBreak:
      return "SIGINT+EINTR";
  }
  return point.Error;
}

std::string Describe(const InjectionPoint& point) {
  // Cuts off what strace puts before the call's name, such as the process id. The line must
  // contain the name, or substr throws.
  std::string call = point.Call.Name + " #" + std::to_string(point.Call.Occurrence) + " [" +
                     point.Call.Line.substr(point.Call.Line.find(point.Call.Name)) + "]";
  switch (point.How) {
    case Fault::Error:
      return call + " failing with " + point.Error;
    case Fault::Break:
      return "SIGINT at " + call;
    case Fault::InterruptingBreak:
      return "SIGINT interrupting " + call + " (EINTR)";
  }
  return call;
}
