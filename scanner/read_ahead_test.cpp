// The readers on the test host, driven as the source feed drives them: jobs named, taken at
// the head in order, their declarations replayed, the window passed. Every wait of the run's
// side ends at a break that the test host raises at a deadline, so that a deadlock fails its
// test within seconds instead of hanging it.
#include "scanner/read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/testing/test_host.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// A deadline far beyond what any of these jobs takes, even instrumented, and far below the
// test's timeout.
constexpr auto Deadline = std::chrono::seconds(5);

// What the run took of one job.
struct Taken {
  bool Declined = false;
  std::vector<uint64_t> Lines;  // of its declarations, in order
  JobEnd Ended;
};

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("tolvarn-readers-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Rt.Platform = &Host;
  }
  void TearDown() override {
    StopReadAhead(*Ahead);
    fs::remove_all(Dir);
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (Dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  void Start(uint32_t readers, uint32_t chunks, uint32_t descriptors = 64) {
    ReadAheadLimits limits;
    limits.Readers = readers;
    limits.Descriptors = descriptors;
    limits.Chunks = chunks;
    limits.RunTakesUnbegunHead = false;  // every job goes through a reader
    ASSERT_TRUE(StartReadAhead(*Ahead, Host, limits));
    Host.BreakAt = steady_clock::now() + Deadline;
  }

  static JobOrder FileJob(const std::string& path, bool regular = true) {
    JobOrder order;
    order.Name = CutTo<MaxNameLength>(path);
    order.Regular = regular;
    return order;
  }

  // Takes the job at the head as the run does and passes it; false (with a test failure) when
  // the run's side waited past the deadline.
  bool TakeNext(Taken& taken) {
    try {
      HeadTake take;
      taken.Declined = !TakeHead(*Ahead, Rt, take);
      while (!taken.Declined) {
        for (const DeclChunk* chunk = take.Chunks; chunk != nullptr;
             chunk = chunk->Next == NoChunk ? nullptr : &Ahead->Chunks[chunk->Next])
          for (uint32_t i = 0; i < chunk->Count; ++i) taken.Lines.push_back(LineOf(RecordOf(*chunk, i)));
        if (take.Last) {
          taken.Ended = take.Ended;
          break;
        }
        TakeMore(*Ahead, Rt, take);
      }
      NameText next;
      uint32_t room = 0;
      PassHead(*Ahead, next, room);
      return true;
    } catch (const ExitCalled&) {
      ADD_FAILURE() << "the run waited for its head job past the deadline: the readers are stuck";
      return false;
    }
  }

  fs::path Dir;
  TestHost Host;
  Runtime Rt;
  std::unique_ptr<ReadAhead> Ahead = std::make_unique<ReadAhead>();
};

// A source whose every line declares something: Count lines.
std::string Declarations(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "PROC P" + std::to_string(i) + "\r\n";
  return text;
}

// With no more chunks than the head's reserve, only the job at the head may take one: the
// others' readers wait, and each job is read in its turn as it comes to the head. Were the
// head not to have its reserve, its reader would wait for a chunk that no one gives back.
TEST_F(ReadersTest, TheHeadJobAlwaysHasChunks) {
  Start(3, ReadAhead::HeadReserve);
  const int counts[] = {1000, 900, 1200, 10};  // each but the last needs several chunks
  std::vector<JobOrder> jobs;
  for (int i = 0; i < 4; ++i)
    jobs.push_back(FileJob(File(std::to_string(i) + ".PRG", Declarations(counts[i]))));
  NameJobs(*Ahead, jobs.data(), static_cast<uint32_t>(jobs.size()));
  WakeReaders(*Ahead);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "job " << i);
    Taken taken;
    ASSERT_TRUE(TakeNext(taken));
    EXPECT_FALSE(taken.Declined);
    ASSERT_EQ(taken.Lines.size(), static_cast<size_t>(counts[i]));
    for (int line = 0; line < counts[i]; ++line) EXPECT_EQ(taken.Lines[line], uint64_t(line + 1));
    EXPECT_EQ(taken.Ended.Lines, static_cast<uint64_t>(counts[i]));
    EXPECT_EQ(taken.Ended.End.Failure, 0);
  }
}

// The window holds at most Window jobs ahead of the run; each one passed makes room again,
// and the jobs are read and taken in the order named, however many readers there are.
TEST_F(ReadersTest, TheWindowHoldsAtMostItsJobs) {
  Start(4, ReadAhead::MaxChunks);
  const std::string path = File("ONE.PRG", "x\r\nFUNCTION F\r\n");
  constexpr uint32_t Window = ReadAhead::Window;
  EXPECT_EQ(WindowRoom(*Ahead), Window);
  std::vector<JobOrder> jobs(Window, FileJob(path));
  NameJobs(*Ahead, jobs.data(), Window);
  WakeReaders(*Ahead);
  uint32_t named = Window;
  EXPECT_EQ(WindowRoom(*Ahead), 0u);
  for (uint32_t taken = 0; taken < 3 * Window;) {
    Taken job;
    ASSERT_TRUE(TakeNext(job));
    ASSERT_EQ(job.Lines, std::vector<uint64_t>{2});
    ++taken;
    EXPECT_EQ(WindowRoom(*Ahead), Window - (named - taken));
    if (named < 3 * Window) {
      NameJobs(*Ahead, jobs.data(), 1);
      WakeReaders(*Ahead);
      ++named;
    }
  }
  EXPECT_EQ(NamedCount(*Ahead), uint64_t{3} * Window);
}

// What a reader must leave to the run: a name that was no plain disk file when it was named
// (never opened here: opening a FIFO acts on its other side), a file it cannot open, and a
// part of a file other than the run's.
TEST_F(ReadersTest, WhatReadersLeaveToTheRun) {
  Start(2, ReadAhead::MaxChunks);
  const std::string plain = File("PLAIN.PRG", Declarations(3));
  JobOrder notPlain = FileJob(File("DEVICE.PRG", Declarations(3)), false);
  JobOrder missing = FileJob((Dir / "MISSING.PRG").string());
  JobOrder otherPart = FileJob(plain);
  otherPart.Part = true;
  otherPart.Identity = FileIdentity{1, 1};  // no such file
  const JobOrder jobs[] = {FileJob(plain), notPlain, missing, otherPart, FileJob(plain)};
  NameJobs(*Ahead, jobs, 5);
  WakeReaders(*Ahead);
  const bool declined[] = {false, true, true, true, false};
  for (bool expected : declined) {
    Taken taken;
    ASSERT_TRUE(TakeNext(taken));
    EXPECT_EQ(taken.Declined, expected);
  }
  size_t opens = 0;
  for (const HostCall& call : Host.Calls) opens += call.Kind == CallKind::OpenRead;
  EXPECT_EQ(opens, 4u) << "every job but the one that was no plain file was opened";
}

// A read that fails is handed back with the job, at the place of its check and after the
// declarations before it, as the run would have met it itself.
TEST_F(ReadersTest, AFailedReadIsHandedBack) {
  Start(2, ReadAhead::MaxChunks);
  const std::string good = File("GOOD.PRG", Declarations(5));
  std::string bytes = Declarations(2);
  const uint64_t bad = 3 * 65536 + 17;
  bytes += std::string(bad - bytes.size(), ' ') + "\r\n" + Declarations(4);
  const std::string failing = File("BAD.PRG", bytes);
  Host.BadOffset = bad;
  const JobOrder jobs[] = {FileJob(failing), FileJob(good)};
  NameJobs(*Ahead, jobs, 2);
  WakeReaders(*Ahead);
  Taken first, second;
  ASSERT_TRUE(TakeNext(first));
  EXPECT_EQ(first.Lines, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(first.Ended.End.Failure, Host.BadOffsetFailure);
  EXPECT_EQ(first.Ended.End.Place, CheckSite::SourceLineRead);
  ASSERT_TRUE(TakeNext(second));
  EXPECT_EQ(second.Lines.size(), 5u);
  EXPECT_EQ(second.Ended.End.Failure, 0);
}

// Stopping ends every reader at once, whatever it does: waiting for work, for a chunk, or in
// the middle of a long file; every thread started is joined.
TEST_F(ReadersTest, StopEndsAndJoinsEveryReader) {
  Start(4, ReadAhead::HeadReserve);
  const std::string many = File("MANY.PRG", Declarations(5000));
  const std::string quiet = File("QUIET.PRG", std::string(8 << 20, 'x') + "\r\n");
  const JobOrder jobs[] = {FileJob(quiet), FileJob(many), FileJob(many)};
  NameJobs(*Ahead, jobs, 3);
  WakeReaders(*Ahead);
  const auto start = steady_clock::now();
  StopReadAhead(*Ahead);
  EXPECT_LT(steady_clock::now() - start, Deadline);
  EXPECT_EQ(Ahead->ReaderCount, 0u);
  for (const Reader& reader : Ahead->Readers) EXPECT_FALSE(reader.Started);
}

}  // namespace
