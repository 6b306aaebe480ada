// Memory figures: the kB figures of a /proc status text, the room left under an address-space
// limit, measured in a child process that sets one, and figures whose files cannot be read.
#include "runtime/memory_figures.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(MemoryFiguresTest, StatusFigure) {
  const std::string meminfo =
      "MemTotal:       16318480 kB\n"
      "MemFree:          512000 kB\n"
      "MemAvailable:    8000000 kB\n"
      "Committed_AS:      10 kB\n";
  const std::string status =
      "Name:\ttolvarn\n"
      "VmPeak:\t    9000 kB\n"
      "VmSize:\t    8000 kB\n"
      "VmData:\t     300 kB\n";
  struct Case {
    const std::string* Text;
    const char* Key;
    uint64_t Bytes;
  };
  const std::vector<Case> cases = {
      {&meminfo, "MemTotal:", 16318480ull * 1024},
      {&meminfo, "MemAvailable:", 8000000ull * 1024},
      {&meminfo, "Free:", UINT64_MAX},           // only the end of another key
      {&meminfo, "AS:", UINT64_MAX},
      {&meminfo, "SwapFree:", UINT64_MAX},       // not there at all
      {&status, "VmSize:", 8000ull * 1024},      // a tab before the figure
      {&status, "VmData:", 300ull * 1024},
      {&status, "Name:", UINT64_MAX},            // no figure after the key
  };
  for (const Case& c : cases) EXPECT_EQ(StatusFigure(*c.Text, c.Key), c.Bytes) << c.Key;

  // A key found first inside a longer key is still found at the start of its own line.
  EXPECT_EQ(StatusFigure("HugeSize:  1 kB\nSize:  2 kB\n", "Size:"), 2048u);
  EXPECT_EQ(StatusFigure("", "VmSize:"), UINT64_MAX);
  EXPECT_EQ(StatusFigure("VmSize: 99999999999999999999 kB\n", "VmSize:"), UINT64_MAX);
}

TEST(MemoryFiguresTest, AddressSpaceLimitGivesAFiniteHeadroom) {
  // Set in a child, so that the test process keeps its own limits; the child uses nothing but
  // the stack and system calls once the limit is set.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  struct rlimit current;
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &current), 0);
  const uint64_t limit = uint64_t{64} << 30;
  if (current.rlim_max != RLIM_INFINITY && current.rlim_max < limit)
    GTEST_SKIP() << "the hard limit is below the one this test sets";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit lowered = current;
    lowered.rlim_cur = limit;
    uint64_t answer[2] = {UINT64_MAX, UINT64_MAX};
    if (::setrlimit(RLIMIT_AS, &lowered) == 0) {
      MemoryFigures figures = ReadMemoryFigures();
      answer[0] = figures.LimitHeadroom;
      answer[1] = figures.AvailablePhysical;
    }
    ssize_t sent = ::write(pipeEnds[1], answer, sizeof answer);
    ::_exit(sent == static_cast<ssize_t>(sizeof answer) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  uint64_t answer[2] = {0, 0};
  ssize_t got = ::read(pipeEnds[0], answer, sizeof answer);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof answer));
  EXPECT_NE(answer[0], UINT64_MAX) << "the limit is known";
  EXPECT_LT(answer[0], limit) << "what the process already uses is taken off";

  // Without a limit of its own the process has no such figure.
  if (current.rlim_cur == RLIM_INFINITY) {
    struct rlimit data;
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &data), 0);
    if (data.rlim_cur == RLIM_INFINITY) {
      EXPECT_EQ(ReadMemoryFigures().LimitHeadroom, UINT64_MAX);
    }
  }
}

// Without /proc (a chroot, a minimal container) or with a control group tree that cannot be
// read, a figure is unknown: it leaves the others to decide instead of counting as nothing.
TEST(MemoryFiguresTest, FiguresThatCannotBeReadAreUnknown) {
  char dir[] = "/tmp/tolvarn-mf-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string root = dir;
  const std::string noAvailable = root + "/meminfo-old";
  {
    FILE* f = std::fopen(noAvailable.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("MemTotal:       16318480 kB\nMemFree:         512000 kB\n", f);
    std::fclose(f);
  }
  const std::string missing = root + "/missing";
  for (const std::string& memInfo : {missing, noAvailable}) {
    SCOPED_TRACE(memInfo);
    SystemFiles files;
    files.MemInfo = memInfo.c_str();
    files.SelfGroups = missing.c_str();
    files.SelfStatus = missing.c_str();
    MemoryFigures figures = ReadMemoryFigures(files);
    // The system's own answer (sysinfo) stands in for the file.
    EXPECT_NE(figures.AvailablePhysical, UINT64_MAX);
    EXPECT_GT(figures.AvailablePhysical, uint64_t{1} << 20);
    EXPECT_EQ(figures.GroupHeadroom, UINT64_MAX);
  }
  // A group whose limit and usage files are missing is no limit either.
  const std::string groups = root + "/cgroup";
  {
    FILE* f = std::fopen(groups.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0::/some/group\n", f);
    std::fclose(f);
  }
  SystemFiles files;
  files.SelfGroups = groups.c_str();
  files.UnifiedRoot = missing.c_str();
  EXPECT_EQ(ReadMemoryFigures(files).GroupHeadroom, UINT64_MAX);
  std::remove(noAvailable.c_str());
  std::remove(groups.c_str());
  ::rmdir(dir);
}

}  // namespace
