// The names of a run's sources as the unit gives them, argument by argument: names, lists in
// their places, the search, and wildcards expanded where the host expands them.
#include "scanner/source_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/testing/test_host.h"

namespace {

// A scratch directory that is the current one while the test runs, with a few sources, a
// folder of two more and two lists.
class SourceNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Home = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvarn-names-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    std::filesystem::current_path(Dir);
    for (const char* name : {"A.PRG", "B.prg", "NOTES.TXT", "SUB/C.PRG", "SUB/D.PRG"}) Put(name, "");
    Put("L.LST", "B.prg\nSUB/C.PRG\n");
    Put("EMPTY.LST", "");
  }
  void TearDown() override {
    std::filesystem::current_path(Home);
    std::filesystem::remove_all(Dir);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path(name);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
  }

  struct Taken {
    std::vector<std::string> Names;
    NameStep Last;  // the step that ended them
  };

  // Every name of the arguments, up to the end, a failure or a list refused.
  static Taken TakeAll(const std::vector<std::string>& arguments, bool wildcards) {
    TestHost host;
    host.Wildcards = wildcards;
    auto rt = std::make_unique<Runtime>();
    rt->Platform = &host;
    auto names = std::make_unique<SourceNames>();
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    StartNames(*names, pointers, host.ExpandsWildcards());
    Taken taken;
    auto name = std::make_unique<NameText>();
    for (int guard = 0; guard < 100; ++guard) {
      taken.Last = NextSourceName(*names, *rt, *name);
      if (!taken.Last.Found) break;
      taken.Names.emplace_back(name->View());
    }
    CloseNames(*names, *rt);
    EndSearch(host);
    return taken;
  }

  std::filesystem::path Home;
  std::filesystem::path Dir;
};

// A folder's names come in the order it lists them: those of one pattern are compared as a set.
std::vector<std::string> Sorted(std::vector<std::string> names, size_t from, size_t count) {
  std::sort(names.begin() + static_cast<long>(from), names.begin() + static_cast<long>(from + count));
  return names;
}

TEST_F(SourceNamesTest, Arguments) {
  struct Case {
    const char* What;
    std::vector<std::string> Arguments;
    bool Wildcards;
    std::vector<std::string> Names;
  };
  const Case cases[] = {
      {"names in order", {"B.prg", "A.PRG", "B.prg"}, false, {"B.prg", "A.PRG", "B.prg"}},
      {"a list in its place", {"A.PRG", "@L.LST", "NOTES.TXT"}, false,
       {"A.PRG", "B.prg", "SUB/C.PRG", "NOTES.TXT"}},
      {"an empty list gives one empty name", {"@EMPTY.LST", "A.PRG"}, false, {"", "A.PRG"}},
      {"the empty argument", {"", "A.PRG", ""}, false, {"", "A.PRG", ""}},
      {"a wildcard is a name where the shell expands them", {"*.PRG"}, false, {"*.PRG"}},
      {"a wildcard's names where the host expands them", {"SUB/*.PRG", "A.PRG"}, true,
       {"SUB/C.PRG", "SUB/D.PRG", "A.PRG"}},
      {"one character", {"?.PRG"}, true, {"A.PRG", "B.prg"}},
      {"a pattern that matches nothing is its own name", {"*.NONE", "NODIR/*.PRG"}, true,
       {"*.NONE", "NODIR/*.PRG"}},
      {"a list's entries are names, not patterns", {"@L.LST"}, true, {"B.prg", "SUB/C.PRG"}},
      // The system's search takes a wildcard in the last part only.
      {"a wildcard in a folder is its own name", {"S*/*.PRG", "?UB/C.PRG"}, true,
       {"S*/*.PRG", "?UB/C.PRG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const Taken taken = TakeAll(c.Arguments, c.Wildcards);
    EXPECT_EQ(taken.Last.Failure, 0);
    EXPECT_FALSE(taken.Last.Refused);
    std::vector<std::string> names = taken.Names;
    if (c.Wildcards && c.Arguments[0].find('*') != std::string::npos && names.size() > 2)
      names = Sorted(names, 0, 2);
    if (c.Wildcards && c.Arguments[0] == "?.PRG") names = Sorted(names, 0, names.size());
    EXPECT_EQ(names, c.Names);
  }
}

TEST_F(SourceNamesTest, TheSearchWithoutArguments) {
  const Taken taken = TakeAll({}, false);
  EXPECT_EQ(Sorted(taken.Names, 0, taken.Names.size()), (std::vector<std::string>{"A.PRG", "B.prg"}));
  EXPECT_EQ(taken.Last.Failure, 0);
}

TEST_F(SourceNamesTest, AListThatCannotBeOpenedIsRefusedInItsPlace) {
  const Taken taken = TakeAll({"A.PRG", "@NOPE.LST", "B.prg"}, false);
  EXPECT_EQ(taken.Names, std::vector<std::string>{"A.PRG"});
  EXPECT_TRUE(taken.Last.Refused);
}

// Names may be taken ahead of the run, but not from a list read in its turn, nor by opening
// a list that is no disk file.
TEST_F(SourceNamesTest, WhatMayBeTakenAhead) {
  ASSERT_EQ(::mkfifo("FIFO.LST", 0644), 0);
  TestHost host;
  auto rt = std::make_unique<Runtime>();
  rt->Platform = &host;
  auto names = std::make_unique<SourceNames>();
  auto name = std::make_unique<NameText>();
  const char* const arguments[] = {"A.PRG", "@L.LST", "@FIFO.LST", "B.prg"};
  StartNames(*names, arguments, false);
  EXPECT_TRUE(MayTakeAhead(*names, host));
  NextSourceName(*names, *rt, *name);  // A.PRG
  EXPECT_TRUE(MayTakeAhead(*names, host)) << "a list on disk";
  NextSourceName(*names, *rt, *name);  // B.prg, from L.LST
  EXPECT_TRUE(MayTakeAhead(*names, host));
  NextSourceName(*names, *rt, *name);  // SUB/C.PRG, its last
  EXPECT_FALSE(MayTakeAhead(*names, host)) << "a list in a FIFO is opened in its turn only";
  EXPECT_FALSE(NoFurtherNames(*names));
  CloseNames(*names, *rt);

  const char* const standard[] = {"@", "A.PRG"};
  StartNames(*names, standard, false);
  host.InputPieces = {"B.prg\r\n"};
  EXPECT_FALSE(MayTakeAhead(*names, host)) << "the standard input as a list";
  NextSourceName(*names, *rt, *name);
  EXPECT_EQ(name->View(), "B.prg");
  EXPECT_TRUE(MayTakeAhead(*names, host)) << "its last name read: A.PRG is next";
  NextSourceName(*names, *rt, *name);
  EXPECT_EQ(name->View(), "A.PRG");
  EXPECT_TRUE(NoFurtherNames(*names));
  CloseNames(*names, *rt);
}

}  // namespace
