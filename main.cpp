// tolvarn: finds the procedures and functions declared in Clipper and Pascal sources and writes
// a name-ordered cross-reference report.
#include <cstdlib>

#include "runtime/system_host.h"
#include "scanner/run_driver.h"

// Before the run's state is made and main begins: a break from the very start ends the run
// in order.
[[gnu::constructor]] static void CatchTheBreakFirst() { CatchBreakFromTheStart(); }

int main(int argc, char** argv) {
  // The run's state holds every file buffer inline; it lives for the whole process.
  static RunState run;
  // TOLVARN_WORKERS=N: at most N threads work on the run, its own included; 1 reads every
  // source on the run's own thread. Unset (or not a number), the processors decide.
  if (const char* workers = std::getenv("TOLVARN_WORKERS")) {
    char* end = nullptr;
    unsigned long n = std::strtoul(workers, &end, 10);
    if (end != workers && *end == '\0' && n >= 1 && n <= 64) run.Feed.Workers = static_cast<unsigned>(n);
  }
  // TOLVARN_REPORT=FILE: the report goes to FILE instead of the name made from the first
  // source; unset or empty, it is named after the first source.
  if (const char* report = EnvironmentName("TOLVARN_REPORT"))
    run.Settings.Report = CutTo<MaxNameLength>(report);
  // TOLVARN_TAGS=FILE, TOLVARN_ETAGS=FILE: a tags file for vi, a TAGS file for Emacs (or both)
  // in place of the report.
  if (const char* tags = EnvironmentName("TOLVARN_TAGS"))
    run.Settings.Tags = CutTo<MaxNameLength>(tags);
  if (const char* etags = EnvironmentName("TOLVARN_ETAGS"))
    run.Settings.Etags = CutTo<MaxNameLength>(etags);
  RunDriver(run, SystemHost(), CommandArguments(argc, argv));
}
