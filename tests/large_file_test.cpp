// A source larger than 4 GiB with its declaration beyond the 4 GiB mark: it is opened, read
// through and counted like any other, in a 32-bit build of the tool as well.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"

namespace {

constexpr off_t FourGiB = off_t{1} << 32;
// More than this on disk means the file system wrote the hole out instead of leaving it.
constexpr off_t MostAllocated = off_t{64} << 20;

// Makes Name in Box a file of Hole NUL bytes, left as a hole where the file system allows,
// followed by Tail. Returns why it cannot be made, or nothing once it is there.
std::optional<std::string> MakeSparseFile(const Sandbox& box, std::string_view name, off_t hole,
                                          std::string_view tail) {
  const off_t size = hole + static_cast<off_t>(tail.size());
  struct rlimit limit;
  // Beyond the file-size limit the ftruncate would raise SIGXFSZ and kill the test.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < static_cast<rlim_t>(size))
    return "a file-size limit of " + std::to_string(limit.rlim_cur) + " bytes is in force";
  const std::string path = box.Path(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  std::optional<std::string> why;
  struct stat st;
  if (::ftruncate(fd, hole) != 0) {
    why = "the file system of " + box.Dir + " cannot hold a file of " + std::to_string(size) +
          " bytes: " + std::strerror(errno);
  } else if (::pwrite(fd, tail.data(), tail.size(), hole) != static_cast<ssize_t>(tail.size())) {
    why = "cannot write beyond " + std::to_string(hole) + " bytes in " + box.Dir + ": " +
          std::strerror(errno);
  } else if (::fstat(fd, &st) != 0 || st.st_size != size) {
    why = "the file in " + box.Dir + " did not come out " + std::to_string(size) + " bytes long";
  } else if (static_cast<off_t>(st.st_blocks) * 512 > MostAllocated) {
    why = "the file system of " + box.Dir + " has no sparse files and allocated " +
          std::to_string(static_cast<off_t>(st.st_blocks) * 512) + " bytes";
  }
  ::close(fd);
  if (why) ::unlink(path.c_str());  // gigabytes that were really written go at once
  return why;
}

// The first line is the hole, 4 GiB and 10 NUL bytes without a CR: past its first 133
// characters it is only looked through for its end. The second line starts beyond 4 GiB, where
// a 32-bit offset, size or line position would have wrapped round.
TEST(LargeFileTest, DeclarationBeyondFourGiB) {
  Sandbox box;
  std::optional<std::string> why =
      MakeSparseFile(box, "BIG.PRG", FourGiB + 10, "\r\nFUNCTION Beyond\r\n");
  if (why) GTEST_SKIP() << *why;
  // Reading the hole takes a few seconds; under wine somewhat more.
  RunResult run = RunTool(box, WithArgs({"BIG.PRG"}).WithTimeout(std::chrono::seconds(50)));
  ExpectRun(run, Head() + Progress("Big.prg", 2) + Totals(2, 1), 0);
  EXPECT_EQ(ReadFile(box, "BIG.FUN"), ReportOf({ReportLine("Beyond", "Big.prg", 2, 'F')}));
}

}  // namespace
