// What the end-to-end suite cannot check against the Windows build: what the Windows host
// decides differently from a POSIX one, and what cannot be done to a program under wine from
// here. A whole test skips with GTEST_SKIP; one case of a table with SkipCaseOnWindows.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "tests/console_text.h"
#include "tests/run_tool.h"

inline constexpr const char* NoSignalsUnderWine =
    "a keyboard break is a POSIX signal here; Ctrl-C cannot be sent to a program under wine";
inline constexpr const char* NoResourceLimitsUnderWine =
    "POSIX resource limits (RLIMIT_AS, RLIMIT_FSIZE) bind the wine process, not the Windows "
    "host's memory and disk figures";
inline constexpr const char* NoFifosOnWindows = "a FIFO is a POSIX file type; Windows has none";
inline constexpr const char* RawNameBytesDiffer =
    "the Windows host takes names in the OEM code page, which wine maps to Unix names "
    "differently from raw bytes";
inline constexpr const char* WindowsDropsTrailingSpacesAndDots =
    "Windows drops trailing spaces and dots of a file name: \"MAIN.\" opens MAIN";
inline constexpr const char* BackslashSeparatesDirectoriesOnWindows =
    "on Windows the backslash separates directories, so no file name holds one";
inline constexpr const char* WineFillsClosedStandardDescriptors =
    "wine opens files of its own into closed descriptors 0 and 1 before the program starts";

// True, with a note in the test's output, when the tool under test is the Windows build and
// Reason is given: the caller then leaves out the case named What.
inline bool SkipCaseOnWindows(std::string_view what, const char* reason) {
  if (reason == nullptr || !ToolIsWindows()) return false;
  // Not gtest's own skip marker: ctest would count the whole test as skipped.
  std::cout << "[ left out ] case " << Shown(what) << " on Windows: " << reason << std::endl;
  return true;
}
