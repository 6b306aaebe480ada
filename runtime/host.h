// The host layer: the one narrow interface through which the runtime services reach the
// operating system. Each call answers with the tool's own failure number (0 for success), so
// that everything above it is the same on every host; tests put a fault-injecting host in the
// place of the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/failure_numbers.h"
#include "textutil/bounded_string.h"

// What a folder's entry is, not following a link: a link to a folder is a link.
enum class EntryKind : uint8_t { Other, File, Folder, Link };

// The state of one directory search and the name it found last.
struct DirSearch {
  void* Handle = nullptr;
  NameText Pattern;    // what the names of the folder are matched against
  bool Found = false;  // Name holds an entry; clear at the end of the matches
  // Without the folder. A name of the system's own (up to 255 characters) in the form the
  // host carries names in: on Windows up to five bytes for each character (win32_names.h).
  NameText Name;
  EntryKind Kind = EntryKind::Other;  // what Name is
};

// What identifies a file on the host, whatever name reaches it.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

// The new file that replaces an output that is an ordinary file: made in the folder of that
// file, written whole, and only then put in its place, so that the output's name holds the old
// file or the new one, never a mix, whenever and however the run ends; a reader of it sees one
// or the other.
struct Replacement {
  int Handle = -1;  // the new file, open for writing
  // There is nothing to replace by name: the name leads to a FIFO, a device, a socket, or a
  // file that only a link of the process's own reaches. The output is written to it directly.
  bool Direct = false;
  // A file stood under the name (the one it leads to, through links) when the replacement was
  // made: the file Current.
  bool Existed = false;
  FileIdentity Current;
  // The host's own: the file replaced, by its whole name (links followed), and the new file's
  // own name in that file's folder.
  NameText Target;
  char Temporary[256] = {};
};

// A Device of 0 is a volume the host could not tell (Wine answers so for a standard handle that
// is a file): the file's number alone decides there, which can only refuse a report more often,
// never let it write over a file.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Inode == b.Inode && (a.Device == b.Device || a.Device == 0 || b.Device == 0);
}

// The stack a thread started through the host gets: a reader needs little, and more would be
// taken from the address space that the memory budget counts on.
inline constexpr size_t ThreadStackSize = size_t{256} << 10;

// A thread started through the host; it must stay in place while the thread runs.
struct HostThread {
  uintptr_t Handle = 0;
  void (*Body)(void*) = nullptr;
  void* Context = nullptr;
};

// The figures from which the memory budget of the entry heap is taken; a figure the host
// cannot tell is UINT64_MAX.
struct MemoryFigures {
  uint64_t AvailablePhysical = UINT64_MAX;  // memory the system could still give
  uint64_t GroupHeadroom = UINT64_MAX;      // room under the control group's memory limit
  uint64_t LimitHeadroom = UINT64_MAX;      // room under the address-space or data-size limit
};

struct Host {
  virtual ~Host() = default;

  // The handles of the standard streams.
  static constexpr int StandardInputHandle = 0;
  static constexpr int StandardOutputHandle = 1;

  // Opens an existing file for reading only. A directory is refused with 5 (access denied).
  virtual FailureNumber OpenRead(std::string_view name, int& handle) = 0;
  // Opens a file for writing, or creates it with ordinary attributes, keeping what it holds:
  // the caller tells first which file it got, and writes it from its start only then.
  virtual FailureNumber OpenWrite(std::string_view name, int& handle) = 0;
  // Ends an ordinary file open for writing at Size bytes, cutting off what lies after them; a
  // pipe, a FIFO or a device has no end to set. Fails with the number of a failed write.
  virtual FailureNumber EndFileAt(int handle, uint64_t size) = 0;
  // The replacement of the output Name: a new empty file, open for writing, in the folder of
  // the file that Name leads to (a link of that name is followed, and stays), with the
  // permissions of the file there (its owner and group where the system lets them be kept),
  // or those of a new file. The file there must be one that may be written: one that may not
  // fails as opening it for writing does. A name that leads to no ordinary file answers 0 with
  // Direct set and nothing made.
  virtual FailureNumber CreateReplacement(std::string_view name, Replacement& file) = 0;
  // Puts the new file, written, made durable and closed, in the place of the file it replaces.
  // MayReplace(Context, File) is asked of the file it would replace, at the moment of the
  // replacement where the system allows (another program may have put another file there
  // since): when it says no, the file there stays as it is and Refused is set. The replacement
  // is then still to be discarded.
  virtual FailureNumber PutReplacement(Replacement& file,
                                       bool (*mayReplace)(void* context, const FileIdentity& file),
                                       void* context, bool& refused) = 0;
  // Removes the new file of a replacement that is not put in place (the run stops before its
  // end, or refuses it); its handle is the caller's to close.
  virtual void DiscardReplacement(Replacement& file) = 0;
  // Makes what has been written into a disk file durable, so that a power cut after the
  // replacement cannot leave the new name on data that never reached the disk.
  virtual FailureNumber SyncFile(int handle) = 0;
  // Starts the writing to the disk of Size bytes of a disk file from Offset on, without waiting
  // for it, so that SyncFile has less left to wait for at the end. Only a hint: SyncFile tells
  // what fails, so nothing is answered here; a host without it does nothing.
  virtual void StartWriteBack(int handle, uint64_t offset, uint64_t size) = 0;
  // Reads up to Size bytes; Got 0 means the end of the data.
  virtual FailureNumber Read(int handle, void* buffer, size_t size, size_t& got) = 0;
  // Reads up to Size bytes of a disk file from Offset on; Got 0 means the end of the file.
  // The file's own position is not relied on: threads that read parts of one file side by
  // side each name where they read.
  virtual FailureNumber ReadAt(int handle, uint64_t offset, void* buffer, size_t size,
                               size_t& got) = 0;
  // Writes Size bytes; Written may come back smaller when the medium is full.
  virtual FailureNumber Write(int handle, const void* buffer, size_t size, size_t& written) = 0;
  virtual FailureNumber Close(int handle) = 0;
  // Whether the handle is a console, the null device or another character device.
  virtual bool IsCharacterDevice(int handle) = 0;
  // Whether the handle is a terminal or console, where a person reads what is written.
  virtual bool IsTerminal(int handle) = 0;
  // Whether the handle is an ordinary disk file (not a pipe, device, socket or FIFO).
  virtual bool IsRegularFile(int handle) = 0;
  virtual bool IdentifyHandle(int handle, FileIdentity& identity) = 0;
  // The size of a disk file as it stands now; false when it cannot be told.
  virtual bool FileSize(int handle, uint64_t& size) = 0;
  virtual bool IdentifyName(std::string_view name, FileIdentity& identity) = 0;
  // Whether the handle is a pipe or a socket that this process also holds open for reading
  // through another handle (a pipe of its own, the standard input): what is written into it
  // would come back to the process alone, which never reads it, and a large write would wait
  // for ever. False on a host that cannot tell.
  virtual bool ReadInThisProcess(int handle) = 0;
  // Whether the handle is a pipe or a socket that no process reads any more, told at once,
  // without writing: what would be written there has nobody to go to. False on a host that
  // cannot tell.
  virtual bool ReaderGone(int handle) = 0;
  // The form in which Name is shown on the console and in the report: the name itself, or on
  // Windows with "?" for each character the code page cannot spell. Shown has room for Name's
  // length; the answer may be Name itself or a view into Shown.
  virtual std::string_view ShownName(std::string_view name, char* shown) = 0;
  // What Name is, told without opening it (opening a FIFO or a device may act on the other
  // side), a link followed: File for an ordinary disk file, Folder, or Other for anything
  // else and for a name that nothing has.
  virtual EntryKind KindOfName(std::string_view name) = 0;

  // The search of a folder for the names that match a pattern of "*" and "?", ASCII letter
  // case ignored: the folder is the pattern's part up to its last separator, or the current
  // directory. Hidden and system files and subdirectories count; the folder itself and its
  // parent do not. A call answers 0 with Search.Found set and Search.Name the entry found
  // (without the folder), or 0 with Found clear at the end of the matches; a directory that
  // cannot be read answers its failure number (that of a read), which ends the search.
  virtual FailureNumber FindFirst(std::string_view pattern, DirSearch& search) = 0;
  virtual FailureNumber FindNext(DirSearch& search) = 0;
  // Whether an argument with "*" or "?" is a pattern for the tool to expand: on Windows, where
  // the command interpreter passes it as typed; a POSIX shell has expanded it already.
  virtual bool ExpandsWildcards() = 0;
  // Whether names follow Windows rules: either slash separates folders, a drive may lead, and
  // letter case does not tell two names apart.
  virtual bool WindowsNames() = 0;
  // The current folder, whole, as the file services take names; false when it cannot be told.
  virtual bool CurrentFolder(NameText& folder) = 0;
  // The folder Folder ("" for the current one) as the system resolves it: absolute, with every
  // link and ".." taken as the system takes them; false when it cannot be told.
  virtual bool RealFolder(std::string_view folder, NameText& real) = 0;
  // Name in UTF-8, as an editor reading a tags file takes it, into Out (Room bytes); its length,
  // or SIZE_MAX when it does not fit or is no text. Linux's names are bytes, and stay as they
  // are.
  virtual size_t NameInUtf8(std::string_view name, char* out, size_t room) = 0;

  virtual MemoryFigures QueryMemory() = 0;
  // How many more files the process may have open at once now: what its limit on open
  // descriptors leaves (UINT32_MAX when there is no such limit, or it is far away).
  virtual uint32_t DescriptorRoom() = 0;
  // The processors this process may run on.
  virtual unsigned ProcessorCount() = 0;
  // Runs Body(Context) on a thread of its own, with a small stack and the keyboard break left
  // to the thread that started it; false when the system refuses. The file services may be
  // called from several threads at once, on different handles.
  virtual bool StartThread(void (*body)(void*), void* context, HostThread& thread) = 0;
  virtual void JoinThread(HostThread& thread) = 0;
  // A block of memory that lives until the process ends, or nullptr; a large one starts at a
  // multiple of the large page size.
  virtual void* AllocateBlock(size_t size) = 0;
  // The pages of a block from Start on, which nothing has touched yet, are reached all over
  // from now on: large pages, where the system has them, spare the lookups of small ones.
  virtual void PreferLargePages(void* start, size_t size) = 0;

  // Start-up: keyboard-break handling and the guard of the standard descriptors.
  virtual void InstallHandlers() = 0;
  // The stop sequence puts back what InstallHandlers replaced.
  virtual void RestoreHandlers() = 0;
  // Whether a keyboard break, or a request to stop from outside (SIGTERM, SIGHUP), has been
  // noticed since start-up; and the exit status of the stop it asks for.
  virtual bool BreakRequested() = 0;
  virtual int BreakStatus() = 0;
  [[noreturn]] virtual void Exit(int status) = 0;
};
