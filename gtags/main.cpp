// tolvarn-gtags: the parser of xBase and Pascal sources for GNU Global, run by Global's plug-in
// for a ctags program (gtags.conf: ctagscom).
#include "gtags/filter.h"
#include "runtime/system_host.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The answers made ahead run to megabytes and are freed on another thread than the one that
  // made them: mapped and unmapped whole, they give their memory back, where the allocator's
  // arenas would otherwise keep the largest each thread ever made.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return RunFilter(SystemHost(), SettingsOf(argc, argv));
}
