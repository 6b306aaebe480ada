// The rules every fault run is held to, whatever the fault: measured against the clean run of
// the same scenario, the console with its capacity figure masked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/syscall_points.h"

// The files of a sandbox and their bytes.
using Files = std::map<std::string, std::string>;
Files Snapshot(const Sandbox& box);

// What the clean run of a scenario started from and what it printed and wrote.
struct CleanRun {
  Files Before;
  std::string Console;
  std::string ReportName;
  std::string Report;
};

// Each broken rule in a sentence; nothing for a run that keeps them all.
std::vector<std::string> Problems(const CleanRun& clean, const Expectation& expect,
                                  const RunResult& run, const Files& after);
