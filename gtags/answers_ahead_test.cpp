// Which order the answers are made ahead in: the questions choose between the walk's and the
// paths' byte order, and a thread then answers the source after the last one asked.
#include "gtags/answers_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtags/test_tree.h"
#include "runtime/system_host.h"

namespace {

// Whether the answer for Path is made (or being made) by a thread within a few seconds.
bool MadeAhead(AnswersAhead& ahead, const std::string& path) {
  const size_t at = ahead.Places.at(path);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      Hold hold(ahead.Guard);
      if (ahead.Slots[at].State == AheadSlotState::Made) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(AnswersAheadTest, TheQuestionsChooseTheWalksOrderOrTheBytes) {
  Tree tree;
  // The walk's order, as a folder may list its files: not the paths' byte order.
  std::vector<std::string> walk;
  for (const char* name : {"s5.prg", "s1.prg", "s8.prg", "s3.prg", "s0.prg", "s9.prg", "s2.prg",
                           "s7.prg", "s4.prg", "s6.prg"}) {
    walk.push_back(tree.Dir + "/" + name);
    tree.Write(name, "FUNCTION F()\r\n   RETURN G()\r\n");
  }
  std::vector<std::string> bytes = walk;
  std::sort(bytes.begin(), bytes.end());
  Spellings names;
  SettleSpellings(names);
  for (const std::vector<std::string>* asked : {&walk, &bytes}) {
    SCOPED_TRACE(asked == &walk ? "the walk's order" : "byte order");
    std::unique_ptr<AnswersAhead> ahead = StartAnswering(SystemHost(), names, walk, 1);
    ASSERT_NE(ahead, nullptr);
    Answerer own;
    StartAnswerer(own, SystemHost(), names);
    std::string text;
    TakeAnswer(ahead.get(), own, (*asked)[0], text);
    TakeAnswer(ahead.get(), own, (*asked)[1], text);
    EXPECT_TRUE(MadeAhead(*ahead, (*asked)[2]));
    TakeAnswer(ahead.get(), own, (*asked)[2], text);
    EXPECT_NE(text.find("D F 1 " + (*asked)[2] + " FUNCTION F()\n"), std::string::npos) << text;
    StopAnswering(ahead);
  }
}

// Global asks again for a source it passed by while a thread was still answering it (a list
// of files that names one twice): the question waits for the thread, then has its answer made
// at once, since what the thread made went when the source was passed.
TEST(AnswersAheadTest, ASourceAskedAgainAfterItWasPassedWhileBeingAnswered) {
  Tree tree;
  std::vector<std::string> walk;
  for (const char* name : {"a.prg", "b.prg", "large.prg", "c.prg"}) {
    walk.push_back(tree.Dir + "/" + name);
    tree.Write(name, "FUNCTION F()\r\n   RETURN G()\r\n");
  }
  // Long enough to answer that the questions below come while a thread is at it.
  std::string large;
  while (large.size() < (size_t{16} << 20)) large += "FUNCTION Large()\r\n   RETURN G()\r\n";
  tree.Write("large.prg", large);
  Spellings names;
  SettleSpellings(names);
  std::unique_ptr<AnswersAhead> ahead = StartAnswering(SystemHost(), names, walk, 1);
  ASSERT_NE(ahead, nullptr);
  Answerer own;
  StartAnswerer(own, SystemHost(), names);
  std::string text;
  TakeAnswer(ahead.get(), own, walk[0], text);
  TakeAnswer(ahead.get(), own, walk[1], text);
  // The thread takes the large source next. On a machine so busy that it is answered before
  // this thread looks, the questions below find it made: the answer is the same.
  const size_t at = ahead->Places.at(walk[2]);
  for (bool taken = false; !taken;) {
    {
      Hold hold(ahead->Guard);
      taken = ahead->Slots[at].State == AheadSlotState::Working ||
              ahead->Slots[at].State == AheadSlotState::Made;
    }
    std::this_thread::yield();
  }
  TakeAnswer(ahead.get(), own, walk[3], text);  // passes the large one by
  TakeAnswer(ahead.get(), own, walk[2], text);
  EXPECT_NE(text.find("D Large 1 " + walk[2] + " FUNCTION Large()\n"), std::string::npos)
      << text.substr(0, 200);
  StopAnswering(ahead);
}

}  // namespace
