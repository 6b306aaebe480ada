// tolvarn-gtags: the parser of xBase and Pascal sources for GNU Global, run by Global's plug-in
// for a ctags program (gtags.conf: ctagscom).
#include "gtags/filter.h"
#include "runtime/system_host.h"

int main(int argc, char** argv) { return RunFilter(SystemHost(), SettingsOf(argc, argv)); }
