// The POSIX host: the failure numbers of the system's errors, the "*.EXT" match, and the file
// services on real files, directories, FIFOs, pipes and the null device.
#include "runtime/posix_host.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ErrorCase {
  int Error;
  FailureNumber Number;
};

TEST(PosixHostTest, OpenFailureNumbers) {
  const std::vector<ErrorCase> cases = {
      {ENOENT, Failure::FileNotFound},     {ENOTDIR, Failure::PathNotFound},
      {ENAMETOOLONG, Failure::PathNotFound}, {ELOOP, Failure::PathNotFound},
      {EMFILE, Failure::TooManyOpenFiles},  {ENFILE, Failure::TooManyOpenFiles},
      {EACCES, Failure::AccessDenied},      {EISDIR, Failure::AccessDenied},
      {EROFS, Failure::AccessDenied},       {EPERM, Failure::AccessDenied},
      {ETXTBSY, Failure::AccessDenied},     {EINVAL, Failure::AccessDenied},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(OpenFailureNumber(c.Error), c.Number) << c.Error;
}

TEST(PosixHostTest, ReadFailureNumbers) {
  const std::vector<ErrorCase> cases = {
      {EIO, Failure::ReadFault},     {EBADF, Failure::ReadFailed}, {EISDIR, Failure::ReadFailed},
      {EINVAL, Failure::ReadFailed}, {ENXIO, Failure::ReadFailed},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(ReadFailureNumber(c.Error), c.Number) << c.Error;
}

TEST(PosixHostTest, WriteFailureNumbers) {
  const std::vector<ErrorCase> cases = {
      {ENOSPC, Failure::WriteFailed}, {EDQUOT, Failure::WriteFailed},
      {EFBIG, Failure::WriteFailed},  {EPIPE, Failure::WriteFailed},
      {EBADF, Failure::WriteFailed},  {EIO, Failure::WriteFault},
      {EROFS, Failure::WriteProtected},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(WriteFailureNumber(c.Error), c.Number) << c.Error;
}

TEST(PosixHostTest, NamePatterns) {
  struct Case {
    const char* Name;
    const char* Pattern;
    bool Matches;
  };
  const std::vector<Case> cases = {
      // The search without arguments: a last dot and PRG, in any letter case.
      {"x.prg", "*.PRG", true},      {"X.PRG", "*.PRG", true},      {".prg", "*.PRG", true},
      {"a.b.Prg", "*.PRG", true},    {"prg", "*.PRG", false},       {"x.prg.bak", "*.PRG", false},
      {"x.pr", "*.PRG", false},      {"x.prgx", "*.PRG", false},    {"x.", "*.PRG", false},
      {"", "*.PRG", false},
      // Wildcards of an argument on Windows.
      {"A.PRG", "?.PRG", true},      {"AB.PRG", "?.PRG", false},    {".PRG", "?.PRG", false},
      {"main.prg", "M*", true},      {"main.prg", "*", true},       {"", "*", true},
      {"util.prg", "u*l.p?g", true}, {"ulll.prg", "u*l.p?g", true}, {"u.prg", "u*l.p?g", false},
      {"abcabd", "*abd", true},      {"abcab", "*ab*b", true},       {"abcac", "*ab*b", false},     {"aXbXc", "a*b*c", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPattern(c.Name, c.Pattern), c.Matches) << c.Name << " against " << c.Pattern;
  EXPECT_EQ(NamePattern("SUB/DIR/*.PRG", "/"), "*.PRG");
  EXPECT_EQ(NamePattern("C:*.PRG", "\\/:"), "*.PRG");
  EXPECT_EQ(NamePattern("*.PRG", "/"), "*.PRG");
}

// A scratch directory that is also the current directory while the test runs.
struct ScratchDir {
  std::filesystem::path Path;
  std::filesystem::path Saved = std::filesystem::current_path();
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvarn-ph-XXXXXX").string();
    Path = ::mkdtemp(pattern.data());
    std::filesystem::current_path(Path);
  }
  ~ScratchDir() {
    std::filesystem::current_path(Saved);
    std::filesystem::remove_all(Path);
  }
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
};

TEST(PosixHostTest, RefusedOpensGiveTheirNumbers) {
  ScratchDir dir;
  ScratchDir::Put("file.txt", "x");
  std::filesystem::create_directory("sub.prg");
  struct Case {
    std::string Name;
    FailureNumber Number;
  };
  const std::vector<Case> cases = {
      {"sub.prg", 5},                   // a directory
      {"missing.prg", 2},               // no such file
      {"nodir/x.prg", 3},               // a directory of the path is missing
      {"file.txt/x.prg", 3},            // a part of the path is not a directory
      {std::string(300, 'n'), 3},       // too long
      {std::string("a\0b", 3), 3},      // a name the system cannot be given
  };
  for (const Case& c : cases) {
    int handle = -1;
    EXPECT_EQ(PosixHost().OpenRead(c.Name, handle), c.Number) << c.Name;
    EXPECT_EQ(handle, -1) << c.Name;
  }
  int handle = -1;
  EXPECT_EQ(PosixHost().OpenWrite("nodir/x.fun", handle), 3);
  EXPECT_EQ(PosixHost().OpenWrite("sub.prg", handle), 5);
}

// Reads by offset leave the descriptor's own position alone and find nothing past the end;
// only a disk file has a size.
TEST(PosixHostTest, ReadsByOffsetAndTheSizeOfAFile) {
  ScratchDir dir;
  ScratchDir::Put("part.prg", "0123456789");
  int handle = -1;
  ASSERT_EQ(PosixHost().OpenRead("part.prg", handle), 0);
  uint64_t size = 0;
  EXPECT_TRUE(PosixHost().FileSize(handle, size));
  EXPECT_EQ(size, 10u);
  struct Case {
    uint64_t Offset;
    std::string Read;
  };
  const Case cases[] = {{6, "6789"}, {0, "0123"}, {8, "89"}, {10, ""}, {99, ""}};
  for (const Case& c : cases) {
    char buffer[4];
    size_t got = 99;
    EXPECT_EQ(PosixHost().ReadAt(handle, c.Offset, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), c.Read) << c.Offset;
  }
  char buffer[16];
  size_t got = 0;
  EXPECT_EQ(PosixHost().Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "0123456789") << "the position is where the open left it";
  EXPECT_EQ(PosixHost().Close(handle), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(PosixHost().FileSize(ends[0], size));
  EXPECT_EQ(PosixHost().ReadAt(ends[0], 0, buffer, sizeof buffer, got), 100)
      << "a pipe has no offsets";
  ::close(ends[0]);
  ::close(ends[1]);
}

// A FIFO opens at once, writer or not; its reads then wait for the writer, who may come late,
// instead of taking its absence for the end of the data.
TEST(PosixHostTest, FifoWaitsForAWriterThatComesLate) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("pipe.prg", 0600), 0);
  int handle = -1;
  ASSERT_EQ(PosixHost().OpenRead("pipe.prg", handle), 0);
  EXPECT_FALSE(PosixHost().IsRegularFile(handle));
  std::thread writer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int fd = ::open("pipe.prg", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "PROC A\r\n", 8), 8);
    ::close(fd);
  });
  char buffer[128];
  size_t got = 0;
  EXPECT_EQ(PosixHost().Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "PROC A\r\n");
  writer.join();
  EXPECT_EQ(PosixHost().Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u) << "the writer has gone: the end of the data";
  EXPECT_EQ(PosixHost().Close(handle), 0);
}

// A descriptor that its opener left non-blocking answers EAGAIN while its writer is slower than
// the reader: the read waits for the data rather than taking them as ended, and a write to a
// full one waits for room rather than failing.
TEST(PosixHostTest, NonBlockingPipeIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(fds[1], "late", 4), 4);
  });
  char buffer[128];
  size_t got = 0;
  EXPECT_EQ(PosixHost().Read(fds[0], buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "late");
  writer.join();

  // Fill the pipe, then have a reader drain it a moment later.
  std::string block(65536, 'x');
  while (::write(fds[1], block.data(), block.size()) > 0) {
  }
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string drained;
    std::string into(65536, '\0');
    while (drained.size() < 65536 * 2) {
      ssize_t n = ::read(fds[0], into.data(), into.size());
      if (n > 0) drained.append(into.data(), static_cast<size_t>(n));
      if (n == 0) break;
    }
  });
  size_t written = 0;
  EXPECT_EQ(PosixHost().Write(fds[1], block.data(), 65536, written), 0);
  EXPECT_EQ(written, 65536u);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
}

// A break that has landed before the read starts waiting: the wait ends at once instead of
// lasting until input comes. In a child process, since the break stays seen for good.
TEST(PosixHostTest, BreakJustBeforeAWaitEndsItAtOnce) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // a writer that never writes
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixHost().InstallHandlers();
    ::raise(SIGINT);
    char buffer[128];
    size_t got = 99;
    FailureNumber failure = PosixHost().Read(fds[0], buffer, sizeof buffer, got);
    ::_exit(failure == 0 && got == 0 && PosixHost().BreakRequested() ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = ::waitpid(child, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the read still waited five seconds after the break";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

// The file opened for writing keeps its bytes until it is ended: the caller looks at it first.
TEST(PosixHostTest, AFileOpenedForWritingIsEndedOnlyWhenAskedTo) {
  ScratchDir dir;
  ScratchDir::Put("MAIN.FUN", "an older report");
  int handle = -1;
  ASSERT_EQ(PosixHost().OpenWrite("MAIN.FUN", handle), 0);
  EXPECT_EQ(std::filesystem::file_size("MAIN.FUN"), 15u);
  FileIdentity opened, named;
  ASSERT_TRUE(PosixHost().IdentifyHandle(handle, opened));
  ASSERT_TRUE(PosixHost().IdentifyName("MAIN.FUN", named));
  EXPECT_TRUE(SameFile(opened, named));
  size_t written = 0;
  EXPECT_EQ(PosixHost().Write(handle, "new", 3, written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(std::filesystem::file_size("MAIN.FUN"), 15u) << "written over, from its start";
  ASSERT_EQ(PosixHost().EndFileAt(handle, 3), 0);
  EXPECT_EQ(std::filesystem::file_size("MAIN.FUN"), 3u);
  EXPECT_EQ(PosixHost().Close(handle), 0);
  EXPECT_EQ(std::filesystem::file_size("MAIN.FUN"), 3u);
}

// A report into a pipe or FIFO that only this process reads would vanish there, or wait for
// ever once the pipe is full; one that another handle only writes to is no such pipe.
TEST(PosixHostTest, APipeThisProcessReads) {
  ScratchDir dir;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(PosixHost().ReadInThisProcess(ends[1])) << "its read end is open here";
  ::close(ends[0]);
  const int second = ::dup(ends[1]);
  EXPECT_FALSE(PosixHost().ReadInThisProcess(ends[1])) << "written by two handles, read by none";
  ::close(second);
  ::close(ends[1]);

  ASSERT_EQ(::mkfifo("pipe.fun", 0600), 0);
  const int reader = ::open("pipe.fun", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int handle = -1;
  ASSERT_EQ(PosixHost().OpenWrite("pipe.fun", handle), 0);
  EXPECT_TRUE(PosixHost().ReadInThisProcess(handle)) << "a FIFO read here";
  EXPECT_EQ(PosixHost().EndFileAt(handle, 0), 0) << "a FIFO has no end to set";
  EXPECT_EQ(PosixHost().Close(handle), 0);
  ::close(reader);

  ScratchDir::Put("a.fun", "x");
  const int file = ::open("a.fun", O_RDONLY);
  ASSERT_EQ(PosixHost().OpenWrite("a.fun", handle), 0);
  EXPECT_FALSE(PosixHost().ReadInThisProcess(handle)) << "an ordinary file read here";
  EXPECT_EQ(PosixHost().Close(handle), 0);
  ::close(file);
}

// A pipe or socket whose reader has gone is told without a write; one still read, a full
// pipe, and a file are not.
TEST(PosixHostTest, AReaderThatHasGone) {
  ScratchDir dir;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(PosixHost().ReaderGone(ends[1])) << "read here";
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  while (::write(ends[1], "x", 1) == 1) {
  }
  EXPECT_FALSE(PosixHost().ReaderGone(ends[1])) << "full, and read here";
  ::close(ends[0]);
  EXPECT_TRUE(PosixHost().ReaderGone(ends[1])) << "its read end closed";
  ::close(ends[1]);

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_FALSE(PosixHost().ReaderGone(pair[0]));
  ::close(pair[1]);
  EXPECT_TRUE(PosixHost().ReaderGone(pair[0])) << "its peer closed";
  ::close(pair[0]);

  ScratchDir::Put("a.fun", "x");
  int handle = -1;
  ASSERT_EQ(PosixHost().OpenWrite("a.fun", handle), 0);
  EXPECT_FALSE(PosixHost().ReaderGone(handle)) << "an ordinary file";
  EXPECT_EQ(PosixHost().Close(handle), 0);
}

TEST(PosixHostTest, KindsOfHandle) {
  ScratchDir dir;
  ScratchDir::Put("a.prg", "x");
  struct Case {
    const char* Name;
    bool Device;
    bool Regular;
  };
  for (const Case& c : {Case{"/dev/null", true, false}, Case{"a.prg", false, true}}) {
    int handle = -1;
    ASSERT_EQ(PosixHost().OpenRead(c.Name, handle), 0) << c.Name;
    EXPECT_EQ(PosixHost().IsCharacterDevice(handle), c.Device) << c.Name;
    EXPECT_EQ(PosixHost().IsRegularFile(handle), c.Regular) << c.Name;
    EXPECT_EQ(PosixHost().Close(handle), 0);
  }
}

TEST(PosixHostTest, WriteToAFullDeviceIs101) {
  int handle = -1;
  ASSERT_EQ(PosixHost().OpenWrite("/dev/full", handle), 0);
  EXPECT_EQ(PosixHost().EndFileAt(handle, 0), 0) << "a device has no end to set";
  size_t written = 0;
  EXPECT_EQ(PosixHost().Write(handle, "abc", 3, written), 101);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(PosixHost().Close(handle), 0);
}

TEST(PosixHostTest, SearchFindsEveryEntryWithTheExtension) {
  ScratchDir dir;
  for (const char* name : {"a.prg", "B.PRG", ".prg", "c.txt", "d.prg.bak", "prg"})
    ScratchDir::Put(name, "");
  std::filesystem::create_directory("sub.Prg");
  std::vector<std::string> found;
  DirSearch search;
  for (FailureNumber failure = PosixHost().FindFirst("*.PRG", search); search.Found;
       failure = PosixHost().FindNext(search)) {
    EXPECT_EQ(failure, 0);
    found.emplace_back(search.Name.View());
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".prg", "B.PRG", "a.prg", "sub.Prg"}));
  EXPECT_EQ(PosixHost().FindNext(search), 0);
  EXPECT_FALSE(search.Found) << "the ended search stays ended";
}

TEST(PosixHostTest, SearchOfAnEmptyDirectoryFindsNothing) {
  ScratchDir dir;
  DirSearch search;
  EXPECT_EQ(PosixHost().FindFirst("*.PRG", search), 0);
  EXPECT_FALSE(search.Found);
  EXPECT_EQ(search.Handle, nullptr);
}

}  // namespace
