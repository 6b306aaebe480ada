// The host layer on Windows: the file services, the "*.EXT" search, memory figures and the
// keyboard break through the Win32 interface. The system's error codes become the failure
// numbers of every host (runtime/win32_failures.h); names reach the system through its wide
// functions only, from the OEM bytes and escapes the tool carries (runtime/win32_names.h).
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/name_match.h"
#include "runtime/system_host.h"
#include "runtime/win32_failures.h"
#include "runtime/win32_names.h"

// The failure numbers are worked out without this header; its codes must be theirs.
static_assert(WindowsError::InvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(WindowsError::FileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(WindowsError::PathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(WindowsError::TooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(WindowsError::AccessDenied == ERROR_ACCESS_DENIED);
static_assert(WindowsError::InvalidHandle == ERROR_INVALID_HANDLE);
static_assert(WindowsError::InvalidDrive == ERROR_INVALID_DRIVE);
static_assert(WindowsError::WriteProtect == ERROR_WRITE_PROTECT);
static_assert(WindowsError::NotReady == ERROR_NOT_READY);
static_assert(WindowsError::Crc == ERROR_CRC);
static_assert(WindowsError::WriteFault == ERROR_WRITE_FAULT);
static_assert(WindowsError::ReadFault == ERROR_READ_FAULT);
static_assert(WindowsError::GenFailure == ERROR_GEN_FAILURE);
static_assert(WindowsError::SharingViolation == ERROR_SHARING_VIOLATION);
static_assert(WindowsError::HandleEof == ERROR_HANDLE_EOF);
static_assert(WindowsError::HandleDiskFull == ERROR_HANDLE_DISK_FULL);
static_assert(WindowsError::BadNetPath == ERROR_BAD_NETPATH);
static_assert(WindowsError::BadNetName == ERROR_BAD_NET_NAME);
static_assert(WindowsError::BrokenPipe == ERROR_BROKEN_PIPE);
static_assert(WindowsError::DiskFull == ERROR_DISK_FULL);
static_assert(WindowsError::InvalidName == ERROR_INVALID_NAME);
static_assert(WindowsError::BadPathname == ERROR_BAD_PATHNAME);
static_assert(WindowsError::FilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(WindowsError::FileTooLarge == ERROR_FILE_TOO_LARGE);
static_assert(WindowsError::NoData == ERROR_NO_DATA);
static_assert(WindowsError::PipeNotConnected == ERROR_PIPE_NOT_CONNECTED);
static_assert(WindowsError::Directory == ERROR_DIRECTORY);
static_assert(WindowsError::OperationAborted == ERROR_OPERATION_ABORTED);
static_assert(WindowsError::IoDevice == ERROR_IO_DEVICE);
#ifdef ERROR_DISK_QUOTA_EXCEEDED  // not in every SDK's headers
static_assert(WindowsError::DiskQuotaExceeded == ERROR_DISK_QUOTA_EXCEEDED);
#endif
static_assert(WindowsError::NotEnoughQuota == ERROR_NOT_ENOUGH_QUOTA);
static_assert(WindowsError::CantResolveFilename == ERROR_CANT_RESOLVE_FILENAME);
// The system's wide text is UTF-16, which the names' escapes are made of.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

// Set by the console control handler, which the system runs on a thread of its own.
volatile LONG BreakSeen = 0;
// The run's own thread, whose waits for a pipe or a device the break cuts short; and whether
// the handler is in the system's list.
HANDLE RunThread = nullptr;
bool HandlerAdded = false;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&BreakSeen, 1);
    // A transfer that waits (a read of a pipe whose writer is slow) comes back at once, as a
    // POSIX one does at a signal; the run then notices the break.
    if (RunThread != nullptr) CancelSynchronousIo(RunThread);
    return TRUE;  // the run ends itself, in order
  }
  return FALSE;
}

void AddHandler() {
  if (HandlerAdded) return;
  HandlerAdded = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

// The OEM code page's side of the names' escapes. UTF-8, which a system may have as its OEM
// code page, takes neither the flag against best-fit forms nor the question whether the
// default character was used: it spells every character but an unpaired surrogate, which
// WC_ERR_INVALID_CHARS makes a failure.
size_t SpellInOem(const char16_t* units, size_t count, char* bytes, size_t room) {
  static const bool utf8 = GetOEMCP() == CP_UTF8;
  BOOL usedDefault = FALSE;
  // One character takes four bytes at most in any code page; the room asked for stays an int.
  const int n = WideCharToMultiByte(CP_OEMCP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                    reinterpret_cast<const wchar_t*>(units),
                                    static_cast<int>(count), bytes,
                                    static_cast<int>(room < 16 ? room : 16), nullptr,
                                    utf8 ? nullptr : &usedDefault);
  return n <= 0 || usedDefault ? 0 : static_cast<size_t>(n);
}

size_t ReadFromOem(const char* bytes, size_t size, char16_t* units, size_t room) {
  if (room == 0 || size > MaxNameLength) return NoName;
  const int n = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size),
                                    reinterpret_cast<wchar_t*>(units),
                                    static_cast<int>(room < MaxNameLength ? room : MaxNameLength));
  return n <= 0 ? NoName : static_cast<size_t>(n);
}

constexpr CodePage Oem{SpellInOem, ReadFromOem};

// Room for the long form of the longest name the run keeps with the current directory before
// it; the system's own limit for a path in that form is 32,767 characters.
constexpr DWORD WidePathRoom = 8192;

// A name as the wide file functions take it, into Path: below MAX_PATH characters as the
// system has always taken it (relative to the current directory, trailing dots and spaces
// dropped), at or above it in the system's long form, "\\?\" and the full path (or
// "\\?\UNC\" and a network path). False for a name that no file has: one holding a NUL, one
// whose bytes are no text of the code page, and one of 4,096 bytes or more, which a POSIX
// system refuses as well, so that a name cut to the longest the run keeps never opens a
// shorter one (the system drops the trailing spaces of a list entry cut so).
bool ToWidePath(std::string_view name, wchar_t (&path)[WidePathRoom]) {
  if (name.size() >= MaxNameLength || name.find('\0') != std::string_view::npos) return false;
  char16_t wide[MaxNameLength];
  const size_t n = DecodeName(name, Oem, wide, MaxNameLength - 1);
  if (n == NoName) return false;
  if (n < MAX_PATH) {
    std::memcpy(path, wide, n * sizeof(wchar_t));
    path[n] = L'\0';
    return true;
  }
  wide[n] = u'\0';
  // The full path goes after room for the longest prefix, "\\?\UNC".
  constexpr DWORD Room = 7;
  wchar_t* const full = path + Room;
  const DWORD length =
      GetFullPathNameW(reinterpret_cast<const wchar_t*>(wide), WidePathRoom - Room, full, nullptr);
  if (length == 0 || length >= WidePathRoom - Room) return false;
  const bool network = full[0] == L'\\' && full[1] == L'\\';
  if (network && (full[2] == L'?' || full[2] == L'.')) {  // in a long or device form already
    std::memmove(path, full, (length + 1) * sizeof(wchar_t));
    return true;
  }
  // "\\server\share" keeps one of its backslashes after "\\?\UNC".
  const wchar_t* const prefix = network ? L"\\\\?\\UNC" : L"\\\\?\\";
  const size_t prefixLength = std::wcslen(prefix);
  const size_t skip = network ? 1 : 0;
  std::memmove(path + prefixLength, full + skip, (length - skip + 1) * sizeof(wchar_t));
  std::memcpy(path, prefix, prefixLength * sizeof(wchar_t));
  return true;
}

// CreateFileW for a name of any length the run keeps. Error is the system's last error, also
// after a success (ERROR_ALREADY_EXISTS when OPEN_ALWAYS found the file).
HANDLE OpenByName(std::string_view name, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags, DWORD& error) {
  wchar_t path[WidePathRoom];
  if (!ToWidePath(name, path)) {
    error = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
  error = GetLastError();
  return h;
}

// Whether the control handler reports a break within a short wait. The console ends a read
// at Ctrl-C before the system has run the handler on a thread of its own.
bool BreakArrives() {
  for (int i = 0; i < 50 && BreakSeen == 0; ++i) Sleep(10);
  return BreakSeen != 0;
}

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

// Whether a name is one of the devices that every folder of Windows holds (CON, NUL, COM1 and
// the like, with any extension): opening one could act on what is behind it.
bool IsDeviceName(std::string_view name) {
  const size_t slash = name.find_last_of("\\/:");
  std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  leaf = leaf.substr(0, leaf.find('.'));
  while (!leaf.empty() && leaf.back() == ' ') leaf.remove_suffix(1);
  char upper[5] = {};
  if (leaf.size() < 3 || leaf.size() > 4) return false;
  for (size_t i = 0; i < leaf.size(); ++i)
    upper[i] = leaf[i] >= 'a' && leaf[i] <= 'z' ? static_cast<char>(leaf[i] - 32) : leaf[i];
  const std::string_view word(upper, leaf.size());
  if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL") return true;
  return word.size() == 4 && (word.substr(0, 3) == "COM" || word.substr(0, 3) == "LPT") &&
         word[3] >= '1' && word[3] <= '9';
}

DWORD WINAPI StartOfThread(LPVOID start) {
  const HostThread& thread = *static_cast<const HostThread*>(start);
  thread.Body(thread.Context);
  return 0;
}

struct Win32HostImpl final : Host {
  // Handles are small numbers for the layers above; 0 and 1 are the standard streams. Readers
  // open and close files beside the run's own thread: the table's slots are taken and given
  // back under a lock, and each is read only by the thread that holds it.
  static constexpr int Slots = 64;
  HANDLE Table[Slots] = {};
  std::mutex TableLock;
  bool Installed = false;

  HANDLE Get(int handle) {
    if (handle == StandardInputHandle) return GetStdHandle(STD_INPUT_HANDLE);
    if (handle == StandardOutputHandle) return GetStdHandle(STD_OUTPUT_HANDLE);
    return handle > 1 && handle < Slots ? Table[handle] : INVALID_HANDLE_VALUE;
  }

  FailureNumber Keep(HANDLE h, int& handle) {
    std::lock_guard<std::mutex> hold(TableLock);
    for (int i = 2; i < Slots; ++i) {
      if (Table[i] == nullptr) {
        Table[i] = h;
        handle = i;
        return 0;
      }
    }
    CloseHandle(h);
    return WindowsOpenFailure(ERROR_TOO_MANY_OPEN_FILES);
  }

  FailureNumber OpenRead(std::string_view name, int& handle) override {
    // Without backup semantics a directory cannot be opened: access denied, as on DOS.
    DWORD error = 0;
    HANDLE h = OpenByName(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, error);
    if (h == INVALID_HANDLE_VALUE) return WindowsOpenFailure(error);
    return Keep(h, handle);
  }

  FailureNumber OpenWrite(std::string_view name, int& handle) override {
    DWORD error = 0;
    HANDLE h = OpenByName(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, error);
    if (h == INVALID_HANDLE_VALUE) return WindowsOpenFailure(error);
    // An existing hidden or system file is refused, as the system's own creation of a file
    // with ordinary attributes over it refuses it (CREATE_ALWAYS): access denied. Told from
    // the handle, whose file is the one that would be written.
    FILE_BASIC_INFO basic;
    if (error == ERROR_ALREADY_EXISTS && GetFileType(h) == FILE_TYPE_DISK &&
        GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
      CloseHandle(h);
      return WindowsOpenFailure(ERROR_ACCESS_DENIED);
    }
    return Keep(h, handle);
  }

  // The replacement's new file beside the file it replaces: the folder part of the target's
  // name and the new file's own name.
  static bool TemporaryPath(const Replacement& file, wchar_t (&path)[WidePathRoom]) {
    const std::string_view target = file.Target.View();
    const size_t folder = target.find_last_of("\\/:");
    NameText name;
    name.CutFrom(folder == std::string_view::npos ? std::string_view() : target.substr(0, folder + 1));
    name.Append(std::string_view(file.Temporary));
    return !name.Full() && ToWidePath(name.View(), path);
  }

  FailureNumber CreateReplacement(std::string_view name, Replacement& file) override {
    file.Handle = -1;
    file.Direct = false;
    file.Existed = false;
    file.Temporary[0] = '\0';
    // A device (CON, NUL, a pipe by its \\.\ name) is written to directly, never opened here:
    // opening a pipe connects to its other side.
    if (IsDeviceName(name) || name.substr(0, 4) == "\\\\.\\") {
      file.Direct = true;
      return 0;
    }
    // The file there must be one that may be written, as opening it for writing tells: not a
    // read-only, hidden or system file, nor one that another program keeps from writers.
    DWORD error = 0;
    HANDLE h = OpenByName(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, error);
    if (h != INVALID_HANDLE_VALUE) {
      FILE_BASIC_INFO basic;
      const bool disk = GetFileType(h) == FILE_TYPE_DISK;
      const bool hidden =
          disk && GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
          (basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
      file.Existed = disk && IdentityOf(h, file.Current);
      CloseHandle(h);
      if (!disk) {
        file.Direct = true;
        return 0;
      }
      if (hidden) return WindowsOpenFailure(ERROR_ACCESS_DENIED);
    } else if (error != ERROR_FILE_NOT_FOUND) {
      return WindowsOpenFailure(error);
    }
    // "NAME.tolvarn-XXXXXX" beside it, its name cut where no escape is split.
    file.Target.CutFrom(name);
    const size_t folder = name.find_last_of("\\/:");
    std::string_view base = folder == std::string_view::npos ? name : name.substr(folder + 1);
    size_t keep = base.size() < 100 ? base.size() : 100;
    for (size_t i = keep > EscapeSize ? keep - EscapeSize + 1 : 0; i < keep; ++i)
      if (base[i] == NameEscape && i + EscapeSize > keep) keep = i;
    std::memcpy(file.Temporary, base.data(), keep);
    std::memcpy(file.Temporary + keep, ".tolvarn-", 9);
    char* suffix = file.Temporary + keep + 9;
    suffix[6] = '\0';
    static LONG calls = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      uint64_t value = GetTickCount64() * 0x9E3779B97F4A7C15ull ^
                       (static_cast<uint64_t>(GetCurrentProcessId()) << 20) ^
                       static_cast<uint64_t>(InterlockedIncrement(&calls)) * 0xBF58476D1CE4E5B9ull;
      static constexpr char Digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
      for (int i = 0; i < 6; ++i, value /= 36) suffix[i] = Digits[value % 36];
      wchar_t path[WidePathRoom];
      if (!TemporaryPath(file, path)) break;
      // Shared for deletion, so that a run that stops can remove it while it is still open.
      HANDLE made = CreateFileW(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (made != INVALID_HANDLE_VALUE) return Keep(made, file.Handle);
      const DWORD refused = GetLastError();
      if (refused != ERROR_FILE_EXISTS && refused != ERROR_ALREADY_EXISTS) {
        file.Temporary[0] = '\0';
        return WindowsOpenFailure(refused);
      }
    }
    file.Temporary[0] = '\0';
    return WindowsOpenFailure(ERROR_PATH_NOT_FOUND);
  }

  FailureNumber PutReplacement(Replacement& file,
                               bool (*mayReplace)(void* context, const FileIdentity& file),
                               void* context, bool& refused) override {
    refused = false;
    wchar_t from[WidePathRoom];
    wchar_t to[WidePathRoom];
    if (!TemporaryPath(file, from) || !ToWidePath(file.Target.View(), to))
      return WindowsWriteFailure(ERROR_PATH_NOT_FOUND);
    // The file there is judged just before it is replaced: Windows has no exchange of two names.
    // ReplaceFileW gives the new file the old one's attributes and permissions.
    for (int attempt = 0; attempt < 8; ++attempt) {
      DWORD error = 0;
      HANDLE h = OpenByName(file.Target.View(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, error);
      if (h != INVALID_HANDLE_VALUE) {
        FileIdentity there;
        const bool known = IdentityOf(h, there);
        CloseHandle(h);
        if (!known) return WindowsWriteFailure(ERROR_ACCESS_DENIED);
        if (!mayReplace(context, there)) {
          refused = true;
          return 0;
        }
        if (ReplaceFileW(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
            MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
          file.Temporary[0] = '\0';
          return 0;
        }
        return WindowsWriteFailure(GetLastError());
      }
      if (MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH)) {
        file.Temporary[0] = '\0';
        return 0;
      }
      const DWORD moved = GetLastError();
      if (moved != ERROR_ALREADY_EXISTS && moved != ERROR_FILE_EXISTS)
        return WindowsWriteFailure(moved);
      // A file came under the name meanwhile: it is judged like any other.
    }
    return WindowsWriteFailure(ERROR_ACCESS_DENIED);
  }

  void DiscardReplacement(Replacement& file) override {
    wchar_t path[WidePathRoom];
    if (file.Temporary[0] != '\0' && TemporaryPath(file, path)) DeleteFileW(path);
    file.Temporary[0] = '\0';
  }

  FailureNumber SyncFile(int handle) override {
    HANDLE h = Get(handle);
    if (GetFileType(h) != FILE_TYPE_DISK || FlushFileBuffers(h)) return 0;
    return WindowsWriteFailure(GetLastError());
  }

  // Windows starts no write of a part of a file without waiting for it.
  void StartWriteBack(int, uint64_t, uint64_t) override {}

  FailureNumber EndFileAt(int handle, uint64_t size) override {
    HANDLE h = Get(handle);
    if (GetFileType(h) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h)) return 0;
    return WindowsWriteFailure(GetLastError());
  }

  FailureNumber Read(int handle, void* buffer, size_t size, size_t& got) override {
    got = 0;
    HANDLE h = Get(handle);
    DWORD n = 0;
    if (ReadFile(h, buffer, static_cast<DWORD>(size), &n, nullptr)) {
      got = n;
      // The console answers Ctrl-C, and a Ctrl-Z typed at the start of a line, with a read of
      // nothing, and may run the break handler only afterwards. Without a break the runtime
      // gets the Ctrl-Z, which ends the data as it did on DOS and does on a POSIX terminal.
      // Files and pipes read nothing only at their end.
      if (n == 0 && size > 0 && IsConsole(h) && !BreakArrives()) {
        static_cast<unsigned char*>(buffer)[0] = 26;
        got = 1;
      }
      return 0;
    }
    DWORD error = GetLastError();
    // The writer of a pipe has gone: the end of the data, as on every other host.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    // A read cut off by Ctrl-C (the console's, or the handler's cancel of a wait); the runtime
    // notices the break after the read.
    if (error == ERROR_OPERATION_ABORTED && BreakArrives()) return 0;
    return WindowsReadFailure(error);
  }

  FailureNumber ReadAt(int handle, uint64_t offset, void* buffer, size_t size,
                       size_t& got) override {
    got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (ReadFile(Get(handle), buffer, static_cast<DWORD>(size), &n, &at)) {
      got = n;
      return 0;
    }
    DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : WindowsReadFailure(error);
  }

  FailureNumber Write(int handle, const void* buffer, size_t size, size_t& written) override {
    written = 0;
    HANDLE h = Get(handle);
    const char* p = static_cast<const char*>(buffer);
    while (written < size) {
      DWORD n = 0;
      if (!WriteFile(h, p + written, static_cast<DWORD>(size - written), &n, nullptr)) {
        // A closed pipe or a missing standard output is the common 101 of every host.
        return WindowsWriteFailure(GetLastError());
      }
      if (n == 0) return 0;  // nothing more taken: the caller judges the short count
      written += n;
    }
    return 0;
  }

  FailureNumber Close(int handle) override {
    HANDLE h = nullptr;
    {
      std::lock_guard<std::mutex> hold(TableLock);
      if (handle <= 1 || handle >= Slots || Table[handle] == nullptr) return 0;
      h = Table[handle];
      Table[handle] = nullptr;
    }
    return CloseHandle(h) ? 0 : WindowsWriteFailure(GetLastError());
  }

  bool IsCharacterDevice(int handle) override {
    return GetFileType(Get(handle)) == FILE_TYPE_CHAR;
  }

  bool IsTerminal(int handle) override { return IsConsole(Get(handle)); }

  bool IsRegularFile(int handle) override { return GetFileType(Get(handle)) == FILE_TYPE_DISK; }

  // A disk file's identity, the same for a file opened by name and a standard handle: the
  // 128-bit id of FileIdInfo first, the older call's 64-bit index where that is not known (on
  // systems before Windows 8, and on file systems without such ids), in this order for every
  // handle. The id's high half is folded into the low one: exact on NTFS, whose high half is
  // 0, and where two ids fold alike a report is only refused. The volume is the low 32 bits of
  // its serial number, which is all the older call gives, so that the two calls agree on the
  // same volume. Wine gives a standard handle the volume serial 0, which SameFile takes as a
  // volume it could not tell. Pipes and devices are not identified: what is written into one
  // is written over no file, and under Wine a pipe's number could be taken for a file's.
  static bool IdentityOf(HANDLE h, FileIdentity& identity) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    FILE_ID_INFO id;
    if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) {
      uint64_t low = 0, high = 0;
      static_assert(sizeof id.FileId.Identifier == 2 * sizeof low);
      std::memcpy(&low, id.FileId.Identifier, sizeof low);
      std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
      identity.Device = id.VolumeSerialNumber & 0xFFFFFFFFu;
      identity.Inode = low ^ high;
      return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    identity.Device = info.dwVolumeSerialNumber;
    identity.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  bool IdentifyHandle(int handle, FileIdentity& identity) override {
    return IdentityOf(Get(handle), identity);
  }

  bool FileSize(int handle, uint64_t& size) override {
    HANDLE h = Get(handle);
    LARGE_INTEGER bytes;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &bytes)) return false;
    size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
  }

  bool IdentifyName(std::string_view name, FileIdentity& identity) override {
    DWORD error = 0;
    HANDLE h = OpenByName(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = IdentityOf(h, identity);
    CloseHandle(h);
    return known;
  }

  // A pipe of the process's own has no name here that the report could be given.
  bool ReadInThisProcess(int) override { return false; }
  // The write end of a pipe does not tell whether its read end is still open.
  bool ReaderGone(int) override { return false; }

  std::string_view ShownName(std::string_view name, char* shown) override {
    if (name.find(NameEscape) == std::string_view::npos) return name;
    return std::string_view(shown, ShownNameInto(name, shown));
  }

  // The system's own search yields hidden and system files and directories as well. It also
  // matches a pattern against the short 8.3 names, so that "*.PRG" would find "A.PRGX": only
  // names that match the pattern themselves are kept, as on every host, compared in UTF-16 as
  // the system has them. Each is kept in the form the tool carries names in, escapes and all,
  // so that it opens as itself.
  static bool Matching(DirSearch& search, const WIN32_FIND_DATAW& found,
                       std::u16string_view pattern) {
    const std::u16string_view name(reinterpret_cast<const char16_t*>(found.cFileName));
    if (IsDotEntryOf(name) || !MatchesPatternOf(name, pattern)) return false;
    const size_t length = EncodeName(name, Oem, search.Name.Chars, NameText::Capacity);
    if (length == NoName) return false;  // never, for a name of at most MAX_PATH characters
    search.Name.Length = static_cast<NameText::LengthType>(length);
    const DWORD attributes = found.dwFileAttributes;
    search.Kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Link
                  : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::Folder
                  : (attributes & FILE_ATTRIBUTE_DEVICE) != 0      ? EntryKind::Other
                                                                   : EntryKind::File;
    search.Found = true;
    return true;
  }

  static void EndSearch(DirSearch& search) {
    if (search.Handle != nullptr) FindClose(static_cast<HANDLE>(search.Handle));
    search.Handle = nullptr;
    search.Found = false;
  }

  // No entry at all, no further one, and no such folder end the matches; anything else is a
  // directory that cannot be read.
  static FailureNumber SearchEnded(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ||
                   error == ERROR_PATH_NOT_FOUND
               ? 0
               : WindowsReadFailure(error);
  }

  // The next match of the search, after the one found last.
  static FailureNumber Scan(DirSearch& search) {
    search.Found = false;
    if (search.Handle == nullptr) return 0;
    char16_t pattern[MaxNameLength];
    const size_t length = DecodeName(search.Pattern.View(), Oem, pattern, MaxNameLength);
    WIN32_FIND_DATAW found;
    while (length != NoName && FindNextFileW(static_cast<HANDLE>(search.Handle), &found))
      if (Matching(search, found, std::u16string_view(pattern, length))) return 0;
    FailureNumber failure = length == NoName ? 0 : SearchEnded(GetLastError());
    EndSearch(search);
    return failure;
  }

  // The pattern is opened as every name is, in the long form when it is long.
  FailureNumber FindFirst(std::string_view pattern, DirSearch& search) override {
    EndSearch(search);
    search.Pattern = CutTo<MaxNameLength>(NamePattern(pattern, "\\/:"));
    wchar_t path[WidePathRoom];
    if (!ToWidePath(pattern, path)) return 0;  // a name no file has matches nothing
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(path, &found);
    if (h == INVALID_HANDLE_VALUE) return SearchEnded(GetLastError());
    search.Handle = h;
    char16_t wide[MaxNameLength];
    const size_t length = DecodeName(search.Pattern.View(), Oem, wide, MaxNameLength);
    if (length != NoName && Matching(search, found, std::u16string_view(wide, length))) return 0;
    return Scan(search);
  }

  FailureNumber FindNext(DirSearch& search) override { return Scan(search); }

  // The command interpreter hands a pattern over as it was typed.
  bool ExpandsWildcards() override { return true; }

  bool WindowsNames() override { return true; }

  bool CurrentFolder(NameText& folder) override {
    wchar_t wide[WidePathRoom];
    const DWORD length = GetCurrentDirectoryW(WidePathRoom, wide);
    if (length == 0 || length >= WidePathRoom) return false;
    const size_t size = EncodeName(std::u16string_view(reinterpret_cast<const char16_t*>(wide), length),
                                   Oem, folder.Chars, NameText::Capacity);
    if (size == NoName) return false;
    folder.Length = static_cast<NameText::LengthType>(size);
    return true;
  }

  // The folder opened and asked for its final name: junctions and links resolved, "..", a
  // drive's own current folder and the long form taken as the system takes them.
  bool RealFolder(std::string_view folder, NameText& real) override {
    DWORD error = 0;
    HANDLE h = OpenByName(folder.empty() ? std::string_view(".") : folder, 0,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, error);
    if (h == INVALID_HANDLE_VALUE) return false;
    wchar_t wide[WidePathRoom];
    const DWORD length = GetFinalPathNameByHandleW(h, wide, WidePathRoom,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (length == 0 || length >= WidePathRoom) return false;
    // "\\?\C:\x" is "C:\x", and "\\?\UNC\server\share" is "\\server\share".
    std::u16string_view name(reinterpret_cast<const char16_t*>(wide), length);
    if (name.substr(0, 8) == u"\\\\?\\UNC\\") {
      wide[6] = L'\\';
      name = name.substr(6);
    } else if (name.substr(0, 4) == u"\\\\?\\") {
      name = name.substr(4);
    }
    const size_t size = EncodeName(name, Oem, real.Chars, NameText::Capacity);
    if (size == NoName) return false;
    real.Length = static_cast<NameText::LengthType>(size);
    return true;
  }

  size_t NameInUtf8(std::string_view name, char* out, size_t room) override {
    char16_t wide[MaxNameLength];
    const size_t units = DecodeName(name, Oem, wide, MaxNameLength);
    if (units == NoName) return SIZE_MAX;
    if (units == 0) return 0;
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS,
                                      reinterpret_cast<const wchar_t*>(wide), static_cast<int>(units),
                                      out, static_cast<int>(room), nullptr, nullptr);
    return n <= 0 ? SIZE_MAX : static_cast<size_t>(n);
  }

  // Told from the name's attributes, without opening it: a disk file is neither a folder nor a
  // device, nor reached through the device namespace.
  EntryKind KindOfName(std::string_view name) override {
    if (name.empty() || IsDeviceName(name)) return EntryKind::Other;
    WIN32_FILE_ATTRIBUTE_DATA data;
    wchar_t path[WidePathRoom];
    if (!ToWidePath(name, path) || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
      return EntryKind::Other;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
    if (name.substr(0, 4) == "\\\\.\\" || (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
      return EntryKind::Other;
    return EntryKind::File;
  }

  // The processors the process may run on.
  unsigned ProcessorCount() override {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
      return 1;
    return static_cast<unsigned>(__builtin_popcountll(static_cast<unsigned long long>(process)));
  }

  // A thread with a small stack, reserved rather than committed; the console's break goes to a
  // thread of the system's own and is noticed by the run's.
  bool StartThread(void (*body)(void*), void* context, HostThread& thread) override {
    thread.Body = body;
    thread.Context = context;
    HANDLE h = CreateThread(nullptr, ThreadStackSize, StartOfThread, &thread,
                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (h == nullptr) return false;
    thread.Handle = reinterpret_cast<uintptr_t>(h);
    return true;
  }

  void JoinThread(HostThread& thread) override {
    HANDLE h = reinterpret_cast<HANDLE>(thread.Handle);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    thread.Handle = 0;
  }

  // Handles have no limit that a run comes near.
  uint32_t DescriptorRoom() override { return UINT32_MAX; }

  MemoryFigures QueryMemory() override {
    MemoryFigures figures;
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
      figures.AvailablePhysical = status.ullAvailPhys;
      figures.LimitHeadroom = status.ullAvailVirtual;  // room left in the address space
    }
    // A job may cap the memory of each of its processes, or of all of them together; for the
    // second the process's own use is what is known of the job's, which errs high when others
    // share the job.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job;
    PROCESS_MEMORY_COUNTERS counters;
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                  nullptr) &&
        K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
      const uint64_t used = counters.PagefileUsage;
      const DWORD flags = job.BasicLimitInformation.LimitFlags;
      for (const auto& [flag, limit] : {std::pair{JOB_OBJECT_LIMIT_PROCESS_MEMORY,
                                                  uint64_t{job.ProcessMemoryLimit}},
                                        std::pair{JOB_OBJECT_LIMIT_JOB_MEMORY,
                                                  uint64_t{job.JobMemoryLimit}}}) {
        if ((flags & flag) == 0) continue;
        const uint64_t room = limit > used ? limit - used : 0;
        if (room < figures.GroupHeadroom) figures.GroupHeadroom = room;
      }
    }
    return figures;
  }

  void* AllocateBlock(size_t size) override { return std::malloc(size); }
  // Large pages on Windows want a privilege that users do not have.
  void PreferLargePages(void*, size_t) override {}

  void InstallHandlers() override {
    // A failing device answers at once instead of asking the user what to do.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The run's own thread, which the break's handler cuts short in a wait.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &RunThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    AddHandler();
    Installed = true;
  }

  void RestoreHandlers() override {
    if (!Installed) return;
    if (HandlerAdded) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    HandlerAdded = false;
    Installed = false;
  }

  bool BreakRequested() override { return BreakSeen != 0; }

  // Ctrl-C and Ctrl-Break: a keyboard break's status, as on every host.
  int BreakStatus() override { return 255; }

  [[noreturn]] void Exit(int status) override { std::exit(status); }
};

}  // namespace

Host& SystemHost() {
  static Win32HostImpl host;
  return host;
}

// The file services take names in the OEM code page (the DOS character set, in which the tool
// also folds letter case), so the arguments are taken from the wide command line and converted
// to it rather than read from the C runtime's ANSI argv. Each is converted whole, however long
// (the run keeps names whole up to the longest it keeps), and without loss: a character that
// the code page cannot spell goes as an escape, where its best-fit form would name another
// file ("l.prg" for the name of U+0142, the l with stroke, and ".prg").
namespace {

bool ToName(const wchar_t* wide, std::string& text) {
  const std::u16string_view units(reinterpret_cast<const char16_t*>(wide));
  text.assign(units.size() * MaxBytesPerUnit, '\0');
  const size_t length = EncodeName(units, Oem, text.data(), text.size());
  if (length == NoName) return false;
  text.resize(length);
  return true;
}

}  // namespace

std::span<const char* const> CommandArguments(int argc, char** argv) {
  static std::vector<std::string> texts;
  static std::vector<const char*> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    return arguments;
  }
  texts.resize(count > 1 ? static_cast<size_t>(count - 1) : 0);
  for (int i = 1; i < count; ++i) {
    // Not convertible: the C runtime's own reading of the argument rather than none at all.
    if (!ToName(wide[i], texts[static_cast<size_t>(i - 1)]))
      texts[static_cast<size_t>(i - 1)] = i < argc ? argv[i] : "";
  }
  LocalFree(wide);
  for (const std::string& text : texts) arguments.push_back(text.c_str());
  return arguments;
}

void CatchBreakFromTheStart() { AddHandler(); }

const char* EnvironmentName(const char* variable) {
  static std::string value;
  wchar_t name[64];
  if (MultiByteToWideChar(CP_ACP, 0, variable, -1, name, 64) <= 0) return nullptr;
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return nullptr;
  std::wstring wide(size, L'\0');
  if (GetEnvironmentVariableW(name, wide.data(), size) != size - 1) return nullptr;
  if (!ToName(wide.c_str(), value)) return nullptr;
  return value.c_str();
}
