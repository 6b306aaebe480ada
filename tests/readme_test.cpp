// The guide to failure locations (doc/internals.md, which the README links to), held to the
// code: its table lists exactly the code's checks with their locations, and each worked example
// prints one of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/runtime.h"

#ifndef TOLVARN_SOURCE_DIR
#error "TOLVARN_SOURCE_DIR must name the top of the source tree"
#endif

namespace {

namespace fs = std::filesystem;

std::string Guide() {
  std::ifstream in(fs::path(TOLVARN_SOURCE_DIR) / "doc" / "internals.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Printed(const FailureLocation& at) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", at.Segment, at.Offset);
  return text;
}

// The guide's table of failure locations is the code's, row for row: each location and what the
// run was doing there.
TEST(ReadmeTest, LocationTableIsTheCodesTable) {
  std::map<std::string, std::string> fromCode;
  for (const CheckSiteEntry& entry : CheckSites)
    fromCode[Printed(entry.Location)] = std::string(entry.What);
  std::map<std::string, std::string> fromGuide;
  static const std::regex row(R"(^\| `([0-9A-F]{4}:[0-9A-F]{4})` \| (.+?) \|$)");
  std::istringstream text(Guide());
  for (std::string line; std::getline(text, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) fromGuide[m[1]] = m[2];
  }
  EXPECT_EQ(fromGuide, fromCode);
}

// A worked example names a location of the table.
TEST(ReadmeTest, WorkedExamplesNameChecks) {
  std::set<std::string> known;
  for (const CheckSiteEntry& entry : CheckSites) known.insert(Printed(entry.Location));
  const std::string guide = Guide();
  static const std::regex example(R"(Runtime error \d{3} at ([0-9A-F]{4}:[0-9A-F]{4})\.)");
  int examples = 0;
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), example);
       it != std::sregex_iterator(); ++it, ++examples)
    EXPECT_TRUE(known.count((*it)[1].str())) << (*it)[0].str();
  EXPECT_GE(examples, 2) << "the guide explains its locations by examples";
}

// No location is taken from where the code stands: the tool's own code never asks the compiler
// for a file name or a line number, so editing, moving, splitting or renaming a file changes
// nothing a failure line prints.
TEST(ReadmeTest, NoLocationComesFromTheLayoutOfTheCode) {
  static const std::regex position(
      R"(__builtin_FILE|__builtin_LINE|__FILE__|__LINE__|source_location)");
  const fs::path top = TOLVARN_SOURCE_DIR;
  int files = 0;
  for (const char* dir : {"runtime", "scanner", "textutil", "lang"}) {
    for (const auto& entry : fs::recursive_directory_iterator(top / dir)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name.ends_with("_test.cpp") ||
          !(name.ends_with(".cpp") || name.ends_with(".h")))
        continue;
      ++files;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_FALSE(std::regex_search(text.str(), position)) << entry.path();
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
