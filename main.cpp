// tolvarn: finds the procedures and functions declared in Clipper and Pascal sources and writes
// a name-ordered cross-reference report.
#include "runtime/system_host.h"
#include "scanner/run_driver.h"

int main(int argc, char** argv) {
  // The run's state holds every file buffer inline; it lives for the whole process.
  static RunState run;
  RunDriver(run, SystemHost(), FirstArgument(argc, argv));
}
