// TestHost: forwards files, directories and memory figures to the real host, plays the
// standard streams from and into strings, and fails the planned call.
#include "runtime/testing/test_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/system_host.h"

namespace {

// Stands between the runtime and the real host, so that a test can see and disturb what a run asks
// of its system. A call that can be made to fail goes first through Injected, which counts it and
// applies the test's plan, then to the real host or, for the two standard handles, to strings in
// memory, and last through Record into the call list. Most calls hold one recursive lock
// throughout, which keeps count, effect and record together among threads and lets a hook call the
// host again. Handles opened here are tracked until Close or the destructor gives them back. Exit
// throws instead of ending the process.
bool IsStandard(int handle) {
  return handle == Host::StandardInputHandle || handle == Host::StandardOutputHandle;
}

// Counts the call, runs the hook planned for it, and tells whether it is the one planned to
// fail.
bool Injected(TestHost& host, CallKind kind) {
  // Counted from 1 for each kind, whether or not anything is planned, so the plan's Nth means the
  // Nth call since the host was made.
  uint32_t n = ++host.Counts[static_cast<int>(kind)];
  // Runs under the host's lock and before the plan is looked at: a hook that calls FailCall for
  // this very kind and number still hits the present call.
  if (host.HookNth == n && host.HookKind == kind && host.Hook) host.Hook();
  Injection& inject = host.Inject;
  // Nth 0 means that no failure is planned, since counts begin at 1.
  if (inject.Nth == 0 || inject.Kind != kind || n != inject.Nth) return false;
  inject.Reached = true;
  // Lets a test tell the output that came before the planned call from what followed it.
  inject.OutputAtInjection = host.Output.size();
  return true;
}

// Hands the failure back so that a caller can record and return in one statement. What done holds
// depends on the kind: bytes moved, 1 or 0 for an entry found or a thread started, the offset for
// StartWriteBack.
FailureNumber Record(TestHost& host, CallKind kind, int handle, size_t size, size_t done,
                     FailureNumber failure) {
  host.Calls.push_back(HostCall{kind, handle, size, done, failure});
  return failure;
}

// The real descriptors of the run must never be mistaken for the virtual standard handles,
// also when the test process itself runs with one of them closed.
int AwayFromStandard(int handle) {
  if (handle > 2) return handle;
  // The system gives out the lowest free number, so with descriptor 1 closed an open may answer 1.
  // The duplicate is the lowest free one from 3 up and shares the open file, so the low number can
  // be closed.
  int moved = ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
  ::close(handle);
  return moved;
}

// The callers pass the real open's result as failure; that call has filled in handle by the time
// this body runs. The handle may change here, and the caller must use the new one.
FailureNumber Opened(TestHost& host, CallKind kind, FailureNumber failure, int& handle) {
  if (failure == 0) {
    handle = AwayFromStandard(handle);
    host.OpenHandles.insert(handle);
  }
  return Record(host, kind, failure == 0 ? handle : -1, 0, 0, failure);
}

// A Write cut short takes this many of Size bytes.
size_t ShortCount(const Injection& inject, size_t size) {
  // Always less than Size unless Size is 0, so the write really is short: with ShortCount 4, ten
  // bytes become 4; with ShortCount 50, they become 9.
  return size == 0 ? 0 : inject.ShortCount < size ? inject.ShortCount : size - 1;
}

uint64_t Capped(uint64_t figure, uint64_t cap) { return figure < cap ? figure : cap; }

// Subtracts instead of adding, as offset + size could wrap round. A read of 512 bytes at 4096
// covers 4607 but not 4608, and a read of 0 bytes covers nothing.
bool Covers(uint64_t offset, size_t size, uint64_t bad) { return bad >= offset && bad - offset < size; }

}  // namespace

const char* CallKindName(CallKind kind) {
  // Indexed by the value of the kind, so the names must stand in the order of CallKind; a kind
  // added without a name would give nullptr.
  static constexpr const char* Names[CallKindCount] = {
      "OpenRead",          "OpenWrite",       "EndFileAt",     "Read",          "Write",
      "Close",             "Search",          "AllocateBlock", "RestoreHandlers", "StartThread",
      "CreateReplacement", "SyncFile",        "PutReplacement", "StartWriteBack"};
  return Names[static_cast<int>(kind)];
}

TestHost::~TestHost() {
  // Goes to the real host directly: Close of this class would erase from the set while the loop
  // walks it, and would record calls that the run did not make.
  for (int handle : OpenHandles) SystemHost().Close(handle);
}

bool TestHost::CurrentFolder(NameText& folder) { return SystemHost().CurrentFolder(folder); }

bool TestHost::RealFolder(std::string_view folder, NameText& real) {
  return SystemHost().RealFolder(folder, real);
}

size_t TestHost::NameInUtf8(std::string_view name, char* out, size_t room) {
  return SystemHost().NameInUtf8(name, out, room);
}

uint32_t TestHost::DescriptorRoom() {
  // The cap can lower the real figure but not raise it. It is read without the lock, so a test
  // sets it before other threads ask.
  return std::min(SystemHost().DescriptorRoom(), DescriptorCap);
}

FailureNumber TestHost::OpenRead(std::string_view name, int& handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (Injected(*this, CallKind::OpenRead))
    return Record(*this, CallKind::OpenRead, -1, 0, 0, Inject.Failure);
  const FailureNumber failure =
      Opened(*this, CallKind::OpenRead, SystemHost().OpenRead(name, handle), handle);
  // Counts successful opens, unlike Counts, which takes in failed ones. With ShortOpen 2 the
  // second file opened for reading is the one that ReadAt lets end early at ShortSize.
  if (failure == 0 && ++OpensDone == ShortOpen) ShortHandle = handle;
  return failure;
}

FailureNumber TestHost::OpenWrite(std::string_view name, int& handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (Injected(*this, CallKind::OpenWrite))
    return Record(*this, CallKind::OpenWrite, -1, 0, 0, Inject.Failure);
  return Opened(*this, CallKind::OpenWrite, SystemHost().OpenWrite(name, handle), handle);
}

FailureNumber TestHost::EndFileAt(int handle, uint64_t size) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (Injected(*this, CallKind::EndFileAt))
    return Record(*this, CallKind::EndFileAt, handle, 0, 0, Inject.Failure);
  // The standard streams are strings with nothing to cut off, so the request succeeds without
  // effect.
  const FailureNumber failure = IsStandard(handle) ? 0 : SystemHost().EndFileAt(handle, size);
  return Record(*this, CallKind::EndFileAt, handle, 0, 0, failure);
}

FailureNumber TestHost::CreateReplacement(std::string_view name, Replacement& file) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (Injected(*this, CallKind::CreateReplacement))
    return Record(*this, CallKind::CreateReplacement, -1, 0, 0, Inject.Failure);
  const FailureNumber failure = SystemHost().CreateReplacement(name, file);
  // A success can also come without a handle; it is recorded with -1, and nothing is added to
  // OpenHandles.
  if (failure != 0 || file.Handle < 0)
    return Record(*this, CallKind::CreateReplacement, -1, 0, 0, failure);
  return Opened(*this, CallKind::CreateReplacement, failure, file.Handle);
}

FailureNumber TestHost::PutReplacement(Replacement& file,
                                       bool (*mayReplace)(void* context, const FileIdentity& file),
                                       void* context, bool& refused) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Cleared before the plan is applied, because an injected failure returns without asking the
  // real host and must not look like a refusal.
  refused = false;
  if (Injected(*this, CallKind::PutReplacement))
    return Record(*this, CallKind::PutReplacement, -1, 0, 0, Inject.Failure);
  const FailureNumber failure = SystemHost().PutReplacement(file, mayReplace, context, refused);
  // Here done tells whether the replacement was refused, not whether it succeeded: a put that
  // failed without a refusal still shows 1, so look at the failure as well.
  return Record(*this, CallKind::PutReplacement, -1, 0, refused ? 0 : 1, failure);
}

void TestHost::DiscardReplacement(Replacement& file) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Neither counted nor recorded, so a discard in the stop sequence leaves no entry in Calls.
  SystemHost().DiscardReplacement(file);
}

FailureNumber TestHost::SyncFile(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (Injected(*this, CallKind::SyncFile))
    return Record(*this, CallKind::SyncFile, handle, 0, 0, Inject.Failure);
  const FailureNumber failure = IsStandard(handle) ? 0 : SystemHost().SyncFile(handle);
  return Record(*this, CallKind::SyncFile, handle, 0, 0, failure);
}

void TestHost::StartWriteBack(int handle, uint64_t offset, uint64_t size) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Counted here rather than through Injected: the call returns no result, so neither a planned
  // failure nor a hook applies to it.
  ++Counts[static_cast<int>(CallKind::StartWriteBack)];
  if (!IsStandard(handle)) SystemHost().StartWriteBack(handle, offset, size);
  Record(*this, CallKind::StartWriteBack, handle, static_cast<size_t>(size),
         static_cast<size_t>(offset), 0);
}

FailureNumber TestHost::Read(int handle, void* buffer, size_t size, size_t& got) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  got = 0;
  if (Injected(*this, CallKind::Read))
    return Record(*this, CallKind::Read, handle, size, 0, Inject.Failure);
  FailureNumber failure = 0;
  if (handle == StandardInputHandle) {
    // One read takes from one piece at most, as a terminal or pipe may deliver less than was
    // asked. From a piece of 7 bytes a read of 4 leaves 3 for the next. With no pieces left, got
    // stays 0 without a failure, which is the end of the input.
    if (!InputPieces.empty()) {
      std::string& piece = InputPieces.front();
      got = size < piece.size() ? size : piece.size();
      std::memcpy(buffer, piece.data(), got);
      piece.erase(0, got);
      if (piece.empty()) InputPieces.pop_front();
    }
  } else if (handle == StandardOutputHandle) {
    failure = 100;  // the standard output is not for reading
  } else if (const off_t at = ::lseek(handle, 0, SEEK_CUR);
             at >= 0 && Covers(static_cast<uint64_t>(at), size, BadOffset)) {
    // The whole read fails if its range, from the descriptor's present position, takes in
    // BadOffset, even when bytes before it could be had. The position does not move. A pipe has no
    // position, so it goes on to the real read.
    failure = BadOffsetFailure;
  } else {
    failure = SystemHost().Read(handle, buffer, size, got);
  }
  return Record(*this, CallKind::Read, handle, size, got, failure);
}

FailureNumber TestHost::ReadAt(int handle, uint64_t offset, void* buffer, size_t size,
                              size_t& got) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  got = 0;
  // Counts as a Read like the sequential kind, so a plan or BreakAfterReads numbers both together.
  if (Injected(*this, CallKind::Read))
    return Record(*this, CallKind::Read, handle, size, 0, Inject.Failure);
  // Plays a file that ends at ShortSize: with 1000, a read of 512 at 800 becomes 200, and one at
  // 1000 or beyond becomes 0. Done before the test for BadOffset, so a bad place past that end is
  // not met. The record shows the reduced size.
  if (handle == ShortHandle) size = offset < ShortSize ? std::min<uint64_t>(size, ShortSize - offset) : 0;
  const FailureNumber failure =
      IsStandard(handle)                 ? 100
      : Covers(offset, size, BadOffset) ? BadOffsetFailure
      : size == 0                        ? 0
                                         : SystemHost().ReadAt(handle, offset, buffer, size, got);
  return Record(*this, CallKind::Read, handle, size, got, failure);
}

FailureNumber TestHost::Write(int handle, const void* buffer, size_t size, size_t& written) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  written = 0;
  size_t take = size;
  if (Injected(*this, CallKind::Write)) {
    // A planned failure number takes no bytes at all. With number 0 the plan is a short write,
    // which goes on below with fewer bytes and reports success; the caller can notice it by
    // written alone.
    if (Inject.Failure != 0) return Record(*this, CallKind::Write, handle, size, 0, Inject.Failure);
    take = ShortCount(Inject, size);
  }
  FailureNumber failure = 0;
  if (handle == StandardOutputHandle) {
    Output.append(static_cast<const char*>(buffer), take);
    written = take;
  } else if (handle == StandardInputHandle) {
    failure = 101;  // the standard input is not for writing
  } else {
    failure = SystemHost().Write(handle, buffer, take, written);
  }
  return Record(*this, CallKind::Write, handle, size, written, failure);
}

FailureNumber TestHost::Close(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Noted first but applied last, so that an injected failure does not keep the real descriptor
  // open.
  bool injected = Injected(*this, CallKind::Close);
  FailureNumber failure = 0;
  if (!IsStandard(handle)) {
    // A close that fails still gives the descriptor back, as the system's close does.
    failure = SystemHost().Close(handle);
    OpenHandles.erase(handle);
    // The system may give the same number to a later open, which must not inherit the early end.
    if (handle == ShortHandle) ShortHandle = -1;
  }
  if (injected) failure = Inject.Failure;
  return Record(*this, CallKind::Close, handle, 0, 0, failure);
}

bool TestHost::IsCharacterDevice(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // The answer comes from the test's flag, whatever the test process itself writes to. The
  // standard input counts as neither device nor terminal.
  if (handle == StandardOutputHandle) return OutputIsDevice;
  return !IsStandard(handle) && SystemHost().IsCharacterDevice(handle);
}

bool TestHost::IsTerminal(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (handle == StandardOutputHandle) return OutputIsDevice;
  return !IsStandard(handle) && SystemHost().IsTerminal(handle);
}

bool TestHost::IsRegularFile(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  return !IsStandard(handle) && SystemHost().IsRegularFile(handle);
}

bool TestHost::IdentifyHandle(int handle, FileIdentity& identity) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  return !IsStandard(handle) && SystemHost().IdentifyHandle(handle, identity);
}

bool TestHost::FileSize(int handle, uint64_t& size) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // For a standard handle the answer is false and size is left as it was; the same goes for the
  // identity above.
  return !IsStandard(handle) && SystemHost().FileSize(handle, size);
}

bool TestHost::IdentifyName(std::string_view name, FileIdentity& identity) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  return SystemHost().IdentifyName(name, identity);
}

namespace {

// The injected end or failure of a search, which is over then, as the real one is.
FailureNumber InjectedSearch(TestHost& host, DirSearch& search) {
  // The callers have just set LastSearch to this search, so it is this one that gets run to its
  // end. A planned Failure of 0 makes the search end early without an error.
  EndSearch(host);
  search.Found = false;
  return Record(host, CallKind::Search, -1, 0, 0, host.Inject.Failure);
}

}  // namespace

FailureNumber TestHost::FindFirst(std::string_view pattern, DirSearch& search) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Set before the plan is applied, since InjectedSearch ends whichever search stands here.
  LastSearch = &search;
  if (Injected(*this, CallKind::Search)) return InjectedSearch(*this, search);
  FailureNumber failure = SystemHost().FindFirst(pattern, search);
  return Record(*this, CallKind::Search, -1, 0, search.Found ? 1 : 0, failure);
}

FailureNumber TestHost::FindNext(DirSearch& search) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  LastSearch = &search;
  if (Injected(*this, CallKind::Search)) return InjectedSearch(*this, search);
  FailureNumber failure = SystemHost().FindNext(search);
  return Record(*this, CallKind::Search, -1, 0, search.Found ? 1 : 0, failure);
}

EntryKind TestHost::KindOfName(std::string_view name) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  return SystemHost().KindOfName(name);
}

bool TestHost::ReaderGone(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (handle == StandardOutputHandle) return OutputReaderGone;
  return !IsStandard(handle) && SystemHost().ReaderGone(handle);
}

bool TestHost::ReadInThisProcess(int handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  return !IsStandard(handle) && SystemHost().ReadInThisProcess(handle);
}

std::string_view TestHost::ShownName(std::string_view name, char* shown) {
  return SystemHost().ShownName(name, shown);
}

bool TestHost::StartThread(void (*body)(void*), void* context, HostThread& thread) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  if (Injected(*this, CallKind::StartThread)) {
    Record(*this, CallKind::StartThread, -1, 0, 0, 0);
    return false;
  }
  // Started under the lock: a new thread that calls a locked service waits until the start has
  // been recorded, so its calls come later in the list.
  bool started = SystemHost().StartThread(body, context, thread);
  Record(*this, CallKind::StartThread, -1, 0, started ? 1 : 0, 0);
  return started;
}

// Not under the lock: the thread joined may be waiting for it.
void TestHost::JoinThread(HostThread& thread) { SystemHost().JoinThread(thread); }

MemoryFigures TestHost::QueryMemory() {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  MemoryFigures figures = SystemHost().QueryMemory();
  // The caps lower the real figures to make memory look scarce; a figure already below MemoryCap
  // stays as it is.
  figures.AvailablePhysical = Capped(figures.AvailablePhysical, MemoryCap);
  figures.GroupHeadroom = Capped(figures.GroupHeadroom, MemoryCap);
  figures.LimitHeadroom = Capped(figures.LimitHeadroom, MemoryCap);
  return figures;
}

void* TestHost::AllocateBlock(size_t size) {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // The call is counted even when BlockLimit is what refuses it. Either refusal is recorded with
  // done 0 and no failure number.
  if (Injected(*this, CallKind::AllocateBlock) || Blocks.size() >= BlockLimit) {
    Record(*this, CallKind::AllocateBlock, -1, size, 0, 0);
    return nullptr;
  }
  // The blocks belong to the test host, so that every run's heap is given back with it.
  Blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
  Record(*this, CallKind::AllocateBlock, -1, size, size, 0);
  // The address stays good while Blocks grows, as its owners move and the memory does not. The
  // bytes are not initialized.
  return Blocks.back().get();
}

void TestHost::RestoreHandlers() {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Not passed on to the real host, so the test process keeps its handlers; the record shows when
  // the run asked for it.
  ++Counts[static_cast<int>(CallKind::RestoreHandlers)];
  Record(*this, CallKind::RestoreHandlers, -1, 0, 0, 0);
}

bool TestHost::BreakRequested() {
  std::lock_guard<std::recursive_mutex> hold(Lock);
  // Three ways to plan a break: a flag, a number of reads and a point in time. Reads made to fail
  // count too, and once the number is reached the answer stays true, as the calls only add to
  // Counts.
  return Break || Counts[static_cast<int>(CallKind::Read)] >= BreakAfterReads ||
         std::chrono::steady_clock::now() >= BreakAt;
}

// Unwinds to the test, running destructors on the way, and so keeps the promise that Exit does not
// return.
void TestHost::Exit(int status) { throw ExitCalled{status}; }

void SetInput(TestHost& host, std::string_view bytes, size_t pieceSize) {
  host.InputPieces.clear();
  // Size 0 asks for one piece. For empty input it stays 0, but then the loop below does not run.
  if (pieceSize == 0) pieceSize = bytes.size();
  for (size_t at = 0; at < bytes.size(); at += pieceSize)
    host.InputPieces.emplace_back(bytes.substr(at, pieceSize));
}

void FailCall(TestHost& host, CallKind kind, uint32_t nth, FailureNumber failure) {
  // One plan at a time: a new one drops the old with its Reached mark. Counts go on, so nth
  // includes calls already made, and a number that has passed is not met again.
  host.Inject = Injection{};
  host.Inject.Kind = kind;
  host.Inject.Nth = nth;
  host.Inject.Failure = failure;
}

void ShortenWrite(TestHost& host, uint32_t nth, size_t count) {
  // Must come before ShortCount is set, because FailCall resets the whole plan. Failure 0 is what
  // tells Write to shorten instead of fail.
  FailCall(host, CallKind::Write, nth, 0);
  host.Inject.ShortCount = count;
}

std::vector<size_t> CallSizes(const TestHost& host, CallKind kind, int handle) {
  std::vector<size_t> sizes;
  for (const HostCall& call : host.Calls)
    if (call.Kind == kind && call.Handle == handle) sizes.push_back(call.Size);
  return sizes;
}

void EndSearch(TestHost& host) {
  if (host.LastSearch == nullptr) return;
  // Runs the real search on until it fails or finds nothing more, which is how it comes to its
  // end. LastSearch points to the caller's object, so that object must still exist; clearing the
  // pointer afterwards makes a second call do nothing.
  while (SystemHost().FindNext(*host.LastSearch) == 0 && host.LastSearch->Found) {
  }
  host.LastSearch = nullptr;
}
