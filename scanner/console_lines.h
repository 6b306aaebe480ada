// Console lines of the scanner: one write statement of up to three texts ended by a line end,
// checked like every other statement.
#pragma once

#include <string_view>

#include "scanner/run_state.h"

inline void PrintLine(RunState& run, std::string_view first, std::string_view second = {},
                      std::string_view third = {}) {
  TextFile& out = run.Rt.StandardOutput;
  WriteText(run.Rt, out, first);
  WriteText(run.Rt, out, second);
  WriteText(run.Rt, out, third);
  EndLine(run.Rt, out);
  CheckResult(run.Rt);
}
