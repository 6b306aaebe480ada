// TestHost: the host layer for tests and for whole in-process runs. Files, directories and
// memory figures come from the real host; the standard input and output are strings; the Nth
// call of a chosen kind can be made to fail, or to run a test's own code first; every call is
// recorded; and Exit throws, so that a test can run a job to its end and catch how it ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host.h"

// The kinds of call that are counted and recorded; all but RestoreHandlers and StartWriteBack
// can be failed.
enum class CallKind : uint8_t {
  OpenRead,
  OpenWrite,
  EndFileAt,
  Read,
  Write,
  Close,
  // FindFirst and FindNext share one count: the first search is call 1. An injected failure
  // of 0 is the end of the matches there.
  Search,
  AllocateBlock,
  RestoreHandlers,
  StartThread,
  CreateReplacement,
  SyncFile,
  PutReplacement,
  StartWriteBack,  // recorded with its offset as Done; it answers nothing, so it cannot fail
};
inline constexpr int CallKindCount = 14;

const char* CallKindName(CallKind kind);

struct HostCall {
  CallKind Kind;
  int Handle;              // -1 for calls without a handle
  size_t Size;             // bytes asked for: a read, a write, a block
  size_t Done;             // bytes moved, or 1 for a search that found a name
  FailureNumber Failure;   // what the call answered
};

// One planned failure: the Nth call of Kind answers Failure. A Write with Failure 0 is cut
// short instead: it takes ShortCount bytes (at most one less than asked) and reports success.
struct Injection {
  CallKind Kind = CallKind::OpenRead;
  uint32_t Nth = 0;  // 0: nothing is injected
  FailureNumber Failure = 0;
  size_t ShortCount = 0;
  bool Reached = false;
  size_t OutputAtInjection = 0;  // length of Output when the injected call was made
};

// Thrown by Exit: the status the run ended with.
struct ExitCalled {
  int Status;
};

struct TestHost final : Host {
  // The standard input, taken piece by piece: a read never crosses into the next piece, so the
  // pieces decide where the refills of the reader fall. An empty piece is one read that finds
  // no data, as a console's end of input is, with more input after it.
  std::deque<std::string> InputPieces;
  // Whether the standard output counts as a console (written out at every statement end).
  bool OutputIsDevice = true;
  // What ReaderGone answers for the standard output: nobody reads it any more.
  bool OutputReaderGone = false;
  // Every memory figure is at most this.
  uint64_t MemoryCap = UINT64_MAX;
  // AllocateBlock fails once this many blocks have been given.
  size_t BlockLimit = SIZE_MAX;
  // What ProcessorCount answers; the run then starts as many readers as it allows.
  unsigned Processors = 1;
  // What ExpandsWildcards answers: the wildcards of the arguments are expanded as on Windows,
  // through the real host's search of a folder.
  bool Wildcards = false;
  // BreakRequested answers true when Break is set, or once this many reads have been made.
  bool Break = false;
  uint32_t BreakAfterReads = UINT32_MAX;
  // BreakRequested answers true once this time has come too: a test that would otherwise
  // wait for ever (a deadlock) ends at a break, which it reports, within a bounded time.
  std::chrono::steady_clock::time_point BreakAt = std::chrono::steady_clock::time_point::max();
  Injection Inject;
  // Runs at the start of the HookNth call of HookKind (from 1), before the call does anything:
  // a test changes the files there, at the very moment the run reaches that call.
  CallKind HookKind = CallKind::OpenRead;
  uint32_t HookNth = 0;  // 0: no hook
  std::function<void()> Hook;
  // A bad place on the disk: every read of a file that would take in the byte at this offset
  // fails with BadOffsetFailure, however often it is tried, whichever call makes it.
  uint64_t BadOffset = UINT64_MAX;
  FailureNumber BadOffsetFailure = 161;
  // A file cut short under one of its readers: through the handle of the ShortOpen-th
  // successful OpenRead (from 1), every read by offset sees the file end at ShortSize, as if
  // it had shrunk just before that reader read it.
  uint32_t ShortOpen = 0;
  uint64_t ShortSize = 0;
  uint32_t OpensDone = 0;
  int ShortHandle = -1;

  // Threads that read ahead call the host beside the run's own thread.
  std::recursive_mutex Lock;
  std::string Output;  // everything written to the standard output
  std::vector<HostCall> Calls;
  uint32_t Counts[CallKindCount] = {};

  TestHost() = default;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;
  ~TestHost() override;

  FailureNumber OpenRead(std::string_view name, int& handle) override;
  FailureNumber OpenWrite(std::string_view name, int& handle) override;
  FailureNumber EndFileAt(int handle, uint64_t size) override;
  FailureNumber CreateReplacement(std::string_view name, Replacement& file) override;
  FailureNumber PutReplacement(Replacement& file,
                               bool (*mayReplace)(void* context, const FileIdentity& file),
                               void* context, bool& refused) override;
  void DiscardReplacement(Replacement& file) override;
  FailureNumber SyncFile(int handle) override;
  void StartWriteBack(int handle, uint64_t offset, uint64_t size) override;
  FailureNumber Read(int handle, void* buffer, size_t size, size_t& got) override;
  // Counted and failed as a Read.
  FailureNumber ReadAt(int handle, uint64_t offset, void* buffer, size_t size,
                       size_t& got) override;
  FailureNumber Write(int handle, const void* buffer, size_t size, size_t& written) override;
  FailureNumber Close(int handle) override;
  bool IsCharacterDevice(int handle) override;
  // The standard output is a terminal when it counts as a console (OutputIsDevice).
  bool IsTerminal(int handle) override;
  bool IsRegularFile(int handle) override;
  bool IdentifyHandle(int handle, FileIdentity& identity) override;
  bool FileSize(int handle, uint64_t& size) override;
  bool IdentifyName(std::string_view name, FileIdentity& identity) override;
  EntryKind KindOfName(std::string_view name) override;
  bool ReadInThisProcess(int handle) override;
  bool ReaderGone(int handle) override;
  std::string_view ShownName(std::string_view name, char* shown) override;
  unsigned ProcessorCount() override { return Processors; }
  bool StartThread(void (*body)(void*), void* context, HostThread& thread) override;
  void JoinThread(HostThread& thread) override;
  FailureNumber FindFirst(std::string_view pattern, DirSearch& search) override;
  FailureNumber FindNext(DirSearch& search) override;
  bool ExpandsWildcards() override { return Wildcards; }
  bool WindowsNames() override { return false; }
  bool CurrentFolder(NameText& folder) override;
  bool RealFolder(std::string_view folder, NameText& real) override;
  size_t NameInUtf8(std::string_view name, char* out, size_t room) override;
  MemoryFigures QueryMemory() override;
  // The real host's, or at most DescriptorCap.
  uint32_t DescriptorRoom() override;
  uint32_t DescriptorCap = UINT32_MAX;
  void* AllocateBlock(size_t size) override;
  void PreferLargePages(void*, size_t) override {}
  void InstallHandlers() override {}
  void RestoreHandlers() override;
  bool BreakRequested() override;
  // What BreakStatus answers: a keyboard break's, unless a test asks for another stop's.
  int StopStatus = 255;
  int BreakStatus() override { return StopStatus; }
  [[noreturn]] void Exit(int status) override;

  // What a run leaves behind when it stops in the middle: real handles still open, a search
  // still going, the blocks of its heap. The destructor gives them back.
  std::set<int> OpenHandles;
  DirSearch* LastSearch = nullptr;
  std::vector<std::unique_ptr<unsigned char[]>> Blocks;
};

// The standard input as one text, cut into pieces of PieceSize bytes (0: one piece).
void SetInput(TestHost& host, std::string_view bytes, size_t pieceSize = 0);

// Plans the failure of the Nth call of Kind with Failure.
void FailCall(TestHost& host, CallKind kind, uint32_t nth, FailureNumber failure);
// Plans the Nth write to be cut short to Count bytes.
void ShortenWrite(TestHost& host, uint32_t nth, size_t count);

// The sizes asked for by the recorded calls of Kind on Handle, in order.
std::vector<size_t> CallSizes(const TestHost& host, CallKind kind, int handle);

// Ends a search that a stopped run left open, while the DirSearch it used still exists.
void EndSearch(TestHost& host);
