// Wine's lines on the standard error, and the runs through the launcher shown with each failure.
#include "tests/launcher_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// A field that Wine may put before a debug class: a thread or process id in hex, a time stamp.
bool IsIdOrTime(std::string_view field) {
  if (field.empty()) return false;
  for (char c : field)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '.')) return false;
  return true;
}

bool IsChannelName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

struct Run {
  std::string Account;
  bool WineSpoke;
};

// The runs of the current test not yet shown with a failure. A test may run the tool from
// more than one thread.
std::mutex Lock;
std::vector<Run> Runs;

// The latest runs are shown, and of those before them only the latest few in which Wine wrote
// something; the rest are counted: a test of hundreds of runs would bury its failure.
constexpr size_t LatestShown = 8;
constexpr size_t EarlierShown = 16;

class LauncherRunReport : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> hold(Lock);
    Runs.clear();
  }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::vector<Run> runs;
    {
      std::lock_guard<std::mutex> hold(Lock);
      runs.swap(Runs);
    }
    if (runs.empty()) return;
    std::vector<bool> shown(runs.size());
    size_t earlier = 0;
    for (size_t i = runs.size(); i-- > 0;)
      shown[i] = i + LatestShown >= runs.size() || (runs[i].WineSpoke && earlier++ < EarlierShown);
    std::string text = "Runs through the launcher since the last failure, the latest last:\n";
    const size_t left = static_cast<size_t>(std::count(shown.begin(), shown.end(), false));
    if (left > 0) text += "  (" + std::to_string(left) + " earlier runs not shown)\n";
    for (size_t i = 0; i < runs.size(); ++i)
      if (shown[i]) text += runs[i].Account;
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
};

// Set up before main, so that gtest_main's test runner has it from the first test on.
const bool Registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new LauncherRunReport);
  return true;
}();

}  // namespace

bool IsWineLine(std::string_view line) {
  if (StartsWith(line, "wine: ") || StartsWith(line, "wine client error") ||
      StartsWith(line, "wineserver: "))
    return true;
  for (size_t at = 0;;) {
    const size_t colon = line.find(':', at);
    if (colon == std::string_view::npos) return false;
    const std::string_view field = line.substr(at, colon - at);
    if (field == "err" || field == "warn" || field == "fixme" || field == "trace") {
      const size_t end = line.find(':', colon + 1);
      return end != std::string_view::npos &&
             IsChannelName(line.substr(colon + 1, end - colon - 1));
    }
    if (!IsIdOrTime(field)) return false;
    at = colon + 1;
  }
}

LauncherSplit SplitLauncherLines(std::string_view err) {
  LauncherSplit split;
  for (size_t at = 0; at < err.size();) {
    const size_t newline = err.find('\n', at);
    const size_t end = newline == std::string_view::npos ? err.size() : newline + 1;
    const std::string_view line = err.substr(at, end - at);
    std::string_view bare = line.substr(0, line.find_first_of("\r\n"));
    (IsWineLine(bare) ? split.Launcher : split.Tool).append(line);
    at = end;
  }
  return split;
}

void NoteLauncherRun(std::string_view summary, std::string_view wineLines) {
  (void)Registered;
  std::string account = "  ";
  account.append(summary).append(wineLines.empty() ? "; Wine wrote nothing\n" : "; Wine wrote:\n");
  for (size_t at = 0; at < wineLines.size();) {
    const size_t end = std::min(wineLines.find('\n', at), wineLines.size());
    account.append("    ").append(wineLines.substr(at, end - at)).append("\n");
    at = end + 1;
  }
  std::lock_guard<std::mutex> hold(Lock);
  Runs.push_back({std::move(account), !wineLines.empty()});
}
