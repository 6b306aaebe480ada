// The host layer on Windows: the file services, the "*.EXT" search, memory figures and the
// keyboard break through the Win32 interface. Failure numbers are the system's own error codes,
// of the DOS family, except that device errors read as 150 + the device error number and a full
// disk as 101, as on every host.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "runtime/name_match.h"
#include "runtime/system_host.h"

namespace {

// Set by the console control handler, which the system runs on a thread of its own.
volatile LONG BreakSeen = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&BreakSeen, 1);
    return TRUE;  // the run ends itself, in order
  }
  return FALSE;
}

bool ToPath(std::string_view name, char (&path)[MAX_PATH]) {
  if (name.size() >= sizeof path || name.find('\0') != std::string_view::npos) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return true;
}

FailureNumber FailureOf(DWORD error) {
  switch (error) {
    case ERROR_WRITE_PROTECT:  // the device errors, 150 + n
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_NOT_DOS_DISK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_OUT_OF_PAPER:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
      return static_cast<FailureNumber>(150 + (error - ERROR_WRITE_PROTECT));
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return 101;
    default:
      return static_cast<FailureNumber>(error != 0 && error <= 0xFFFF ? error : 101);
  }
}

struct Win32HostImpl final : Host {
  // Handles are small numbers for the layers above; 0 and 1 are the standard streams.
  static constexpr int Slots = 64;
  HANDLE Table[Slots] = {};
  bool Installed = false;

  HANDLE Get(int handle) {
    if (handle == StandardInputHandle) return GetStdHandle(STD_INPUT_HANDLE);
    if (handle == StandardOutputHandle) return GetStdHandle(STD_OUTPUT_HANDLE);
    return handle > 1 && handle < Slots ? Table[handle] : INVALID_HANDLE_VALUE;
  }

  FailureNumber Keep(HANDLE h, int& handle) {
    for (int i = 2; i < Slots; ++i) {
      if (Table[i] == nullptr) {
        Table[i] = h;
        handle = i;
        return 0;
      }
    }
    CloseHandle(h);
    return ERROR_TOO_MANY_OPEN_FILES;
  }

  FailureNumber OpenRead(std::string_view name, int& handle) override {
    char path[MAX_PATH];
    if (!ToPath(name, path)) return ERROR_PATH_NOT_FOUND;
    // Without backup semantics a directory cannot be opened: access denied, as on DOS.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FailureOf(GetLastError());
    return Keep(h, handle);
  }

  FailureNumber Create(std::string_view name, int& handle) override {
    char path[MAX_PATH];
    if (!ToPath(name, path)) return ERROR_PATH_NOT_FOUND;
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FailureOf(GetLastError());
    return Keep(h, handle);
  }

  FailureNumber Read(int handle, void* buffer, size_t size, size_t& got) override {
    got = 0;
    DWORD n = 0;
    if (ReadFile(Get(handle), buffer, static_cast<DWORD>(size), &n, nullptr)) {
      got = n;
      return 0;
    }
    DWORD error = GetLastError();
    // The writer of a pipe has gone: the end of the data, as on every other host.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    if (error == ERROR_OPERATION_ABORTED) {
      // A console read cut off by Ctrl-C; the handler may not have run yet.
      for (int i = 0; i < 50 && BreakSeen == 0; ++i) Sleep(10);
      if (BreakSeen != 0) return 0;
    }
    // A standard input that is not there reads as it does on every host.
    return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ? 100 : FailureOf(error);
  }

  FailureNumber Write(int handle, const void* buffer, size_t size, size_t& written) override {
    written = 0;
    HANDLE h = Get(handle);
    const char* p = static_cast<const char*>(buffer);
    while (written < size) {
      DWORD n = 0;
      if (!WriteFile(h, p + written, static_cast<DWORD>(size - written), &n, nullptr)) {
        DWORD error = GetLastError();
        // A closed pipe or a missing standard output is the common 101 of every host.
        return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ||
                       error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
                       error == ERROR_PIPE_NOT_CONNECTED
                   ? 101
                   : FailureOf(error);
      }
      if (n == 0) return 0;  // nothing more taken: the caller judges the short count
      written += n;
    }
    return 0;
  }

  FailureNumber Close(int handle) override {
    if (handle <= 1 || handle >= Slots || Table[handle] == nullptr) return 0;
    HANDLE h = Table[handle];
    Table[handle] = nullptr;
    return CloseHandle(h) ? 0 : FailureOf(GetLastError());
  }

  bool IsCharacterDevice(int handle) override {
    return GetFileType(Get(handle)) == FILE_TYPE_CHAR;
  }

  bool IsRegularFile(int handle) override { return GetFileType(Get(handle)) == FILE_TYPE_DISK; }

  static bool IdentityOf(HANDLE h, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    identity.Device = info.dwVolumeSerialNumber;
    identity.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  bool IdentifyHandle(int handle, FileIdentity& identity) override {
    return IdentityOf(Get(handle), identity);
  }

  bool IdentifyName(std::string_view name, FileIdentity& identity) override {
    char path[MAX_PATH];
    if (!ToPath(name, path)) return false;
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = IdentityOf(h, identity);
    CloseHandle(h);
    return known;
  }

  // The system's own search yields hidden and system files and directories as well. It also
  // matches a pattern against the short 8.3 names, so that "*.PRG" would find "A.PRGX": only
  // names whose own extension is the pattern's are kept, as on every host.
  bool Matching(DirSearch& search, const WIN32_FIND_DATAA& found) {
    if (!HasExtension(found.cFileName, PatternExtension(search.Pattern.View()))) return false;
    search.Name = std::string_view(found.cFileName);
    return true;
  }

  bool FindFirst(std::string_view pattern, DirSearch& search) override {
    if (search.Handle != nullptr) FindClose(static_cast<HANDLE>(search.Handle));
    search.Handle = nullptr;
    search.Pattern = pattern;
    char path[MAX_PATH];
    if (!ToPath(pattern, path)) return false;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(path, &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    search.Handle = h;
    return Matching(search, found) || FindNext(search);
  }

  bool FindNext(DirSearch& search) override {
    if (search.Handle == nullptr) return false;
    WIN32_FIND_DATAA found;
    while (FindNextFileA(static_cast<HANDLE>(search.Handle), &found))
      if (Matching(search, found)) return true;
    FindClose(static_cast<HANDLE>(search.Handle));
    search.Handle = nullptr;
    return false;
  }

  MemoryFigures QueryMemory() override {
    MemoryFigures figures;
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
      figures.AvailablePhysical = status.ullAvailPhys;
      figures.LimitHeadroom = status.ullAvailVirtual;  // room left in the address space
    }
    // A job may cap the memory of the process.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job;
    PROCESS_MEMORY_COUNTERS counters;
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                  nullptr) &&
        (job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0 &&
        K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
      uint64_t limit = job.ProcessMemoryLimit;
      uint64_t used = counters.PagefileUsage;
      figures.GroupHeadroom = limit > used ? limit - used : 0;
    }
    return figures;
  }

  void* AllocateBlock(size_t size) override { return std::malloc(size); }

  void InstallHandlers() override {
    // A failing device answers at once instead of asking the user what to do.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Names in list files and on the command line come from DOS-era tools: the OEM code page.
    SetFileApisToOEM();
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    Installed = true;
  }

  void RestoreHandlers() override {
    if (!Installed) return;
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    Installed = false;
  }

  bool BreakRequested() override { return BreakSeen != 0; }

  [[noreturn]] void Exit(int status) override { std::exit(status); }
};

}  // namespace

Host& SystemHost() {
  static Win32HostImpl host;
  return host;
}

// The file services take names in the OEM code page (the DOS character set, in which the tool
// also folds letter case), so the argument is taken from the wide command line and converted
// to it rather than read from the C runtime's ANSI argv.
const char* FirstArgument(int, char**) {
  static char argument[1024];
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count < 2) return nullptr;
  int n = WideCharToMultiByte(CP_OEMCP, 0, wide[1], -1, argument, sizeof argument, nullptr, nullptr);
  LocalFree(wide);
  if (n <= 0) argument[0] = '\0';
  return argument;
}
