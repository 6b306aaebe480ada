// The guide to failure locations (doc/internals.md, which the README links to), held to the
// code: its table of segments must name exactly the files that check for failures (headers
// included), and each worked example must point at a real check whose location it prints.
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

std::vector<std::string> LinesOf(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether a line of the tool's code checks for a failure there: a call of CheckResult, or a
// location taken with HerePlace (not their definitions).
bool ChecksHere(const std::string& line) {
  static const std::regex call(R"((^|[^\w])(CheckResult\(|HerePlace\(\)))");
  static const std::regex definition(R"(\b(void|SourcePlace)\s+(CheckResult|HerePlace)\()");
  return std::regex_search(line, call) && !std::regex_search(line, definition);
}

struct Site {
  std::string File;  // relative to the top of the tree
  unsigned Line;
};

// Every check site of the tool's own code.
std::vector<Site> CheckSites() {
  std::vector<Site> sites;
  const fs::path top = TOLVARN_SOURCE_DIR;
  for (const char* dir : {"runtime", "scanner", "textutil"}) {
    for (const auto& entry : fs::recursive_directory_iterator(top / dir)) {
      const std::string name = entry.path().filename().string();
      const std::string relative = fs::relative(entry.path(), top).generic_string();
      if (!entry.is_regular_file() || relative.find("/testing/") != std::string::npos) continue;
      if (name.ends_with("_test.cpp") || !(name.ends_with(".cpp") || name.ends_with(".h")))
        continue;
      std::vector<std::string> lines = LinesOf(entry.path());
      for (size_t i = 0; i < lines.size(); ++i)
        if (ChecksHere(lines[i])) sites.push_back({relative, static_cast<unsigned>(i + 1)});
    }
  }
  return sites;
}

std::string Hex(uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string Guide() {
  std::ifstream in(fs::path(TOLVARN_SOURCE_DIR) / "doc" / "internals.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadmeTest, SegmentTableNamesEveryFileThatChecks) {
  std::map<std::string, std::string> fromCode;  // segment -> file
  for (const Site& site : CheckSites())
    fromCode[Hex(LocationOf(SourcePlace{site.File.c_str(), site.Line}).Segment)] = site.File;
  ASSERT_FALSE(fromCode.empty());

  std::map<std::string, std::string> fromGuide;
  static const std::regex row(R"(\| ([0-9A-F]{4}) \| `?([\w/.]+)`?)");
  std::istringstream text(Guide());
  for (std::string line; std::getline(text, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row) && m.position(0) == 0) fromGuide[m[1]] = m[2];
  }
  EXPECT_EQ(fromGuide, fromCode);
}

// "`54A4:0069` (line 105 of `scanner/output_file.cpp`)": the location that the failure line of
// that check prints, and a check at that line.
TEST(ReadmeTest, WorkedExamplesPointAtChecks) {
  const std::string guide = Guide();
  static const std::regex example(
      R"(`([0-9A-F]{4}):([0-9A-F]{4})`\s+\(line\s+(\d+)\s+of\s+`([\w/.]+)`\))");
  int examples = 0;
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), example);
       it != std::sregex_iterator(); ++it, ++examples) {
    const std::smatch& m = *it;
    const std::string file = m[4];
    const unsigned line = static_cast<unsigned>(std::stoul(m[3]));
    SCOPED_TRACE(m[0].str());
    FailureLocation at = LocationOf(SourcePlace{file.c_str(), line});
    EXPECT_EQ(Hex(at.Segment), m[1].str());
    EXPECT_EQ(Hex(at.Offset), m[2].str());
    std::vector<std::string> lines = LinesOf(fs::path(TOLVARN_SOURCE_DIR) / file);
    ASSERT_LE(line, lines.size());
    EXPECT_TRUE(ChecksHere(lines[line - 1])) << "line " << line << ": " << lines[line - 1];
  }
  EXPECT_GE(examples, 2) << "the guide explains its locations by examples";
}

}  // namespace
