// The check that nearly every end-to-end test makes of a finished run: its exact console bytes
// (capacity line masked), its exit status, and silence on the standard error stream.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/console_text.h"
#include "tests/run_tool.h"

inline void ExpectRun(const RunResult& result, const std::string& console, int exitCode) {
  EXPECT_EQ(MaskCapacity(result.Out), console);
  EXPECT_EQ(result.ExitCode, exitCode) << "signal " << result.Signal;
  EXPECT_EQ(result.Err, "");
}
