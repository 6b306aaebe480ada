#include "runtime/text_file.h"

#include <cstring>

#include "runtime/runtime.h"
#include "textutil/decimal.h"

namespace {

// A keyboard break is noticed after every platform transfer and open, which is also where a
// call that waits on a terminal, a pipe or a FIFO comes back when the break arrives.
void CheckBreak(Runtime& rt) { NoticeBreak(rt); }

// One platform read into the buffer from At on, up to its capacity; false after a failure,
// which is then pending. What may wait (anything but a disk file) is read once the console
// shows all that comes before.
bool ReadPiece(Runtime& rt, TextFile& file, size_t at, size_t& got) {
  got = 0;
  if (file.Capacity == DeviceBufferSize) {
    WriteOutConsole(rt);
    if (rt.PendingResult != 0) return false;
  }
  FailureNumber failure =
      file.Positional
          ? rt.Platform->ReadAt(file.Handle, file.NextOffset, file.Buffer + at,
                                file.Capacity - at, got)
          : rt.Platform->Read(file.Handle, file.Buffer + at, file.Capacity - at, got);
  CheckBreak(rt);
  file.NextOffset += got;
  file.ReadShort = got < file.Capacity - at;
  if (failure != 0) rt.PendingResult = failure;
  return failure == 0;
}

bool IsMarkPrefix(const unsigned char* p, size_t n) {
  return n <= 3 && std::memcmp(p, ByteOrderMark, n) == 0;
}

// The first read of a file's data: a byte-order mark at its start is passed over. A pipe or a
// terminal may deliver the mark in smaller reads than the rest; its first bytes are completed
// before they are judged, in the same piece, as a reader of its data would have them. A mark
// that was all the read gave leaves the buffer to the read after it. Returns the count read.
size_t PassByteOrderMark(Runtime& rt, TextFile& file, size_t got) {
  file.AtStart = false;
  while (got > 0 && got < 3 && !file.Positional && file.Capacity == DeviceBufferSize &&
         IsMarkPrefix(file.Buffer, got)) {
    size_t more = 0;
    if (!ReadPiece(rt, file, got, more)) return 0;
    if (more == 0) break;
    got += more;
  }
  if (got < 3 || std::memcmp(file.Buffer, ByteOrderMark, 3) != 0) return got;
  file.MarkLength = 3;
  if (got > 3) {
    file.Position = 3;
    return got;
  }
  file.BufferOffset = file.NextOffset;
  size_t next = 0;
  return ReadPiece(rt, file, 0, next) ? next : 0;
}

// One platform read into the empty buffer. The data end at the first Ctrl-Z of the block, which
// is found here once instead of being looked for in every line.
void Refill(Runtime& rt, TextFile& file) {
  file.BufferOffset = file.NextOffset;
  file.Position = 0;
  file.End = 0;
  size_t got = 0;
  if (!ReadPiece(rt, file, 0, got)) return;
  // The standard input starts once per process, however many files read it in turn.
  if (file.AtStart && file.Standard && rt.StandardInputBegun) file.AtStart = false;
  if (file.Standard) rt.StandardInputBegun = true;
  if (file.AtStart) {
    got = PassByteOrderMark(rt, file, got);
    if (rt.PendingResult != 0) {
      file.Position = 0;
      return;
    }
  }
  const void* eof = std::memchr(file.Buffer, CtrlZ, got);
  if (eof != nullptr) {
    got = static_cast<size_t>(static_cast<const unsigned char*>(eof) - file.Buffer);
    file.AtCtrlZ = true;
  }
  file.End = static_cast<uint32_t>(got);
  if (file.Position > file.End) file.Position = file.End;
  if (file.WatchAscii && file.FirstNonAscii == UINT64_MAX) {
    // Eight bytes at a time: a byte that is no ASCII has its high bit set.
    size_t at = file.Position;
    for (; at + 8 <= file.End; at += 8) {
      uint64_t word;
      std::memcpy(&word, file.Buffer + at, sizeof word);
      if ((word & 0x8080808080808080ull) != 0) break;
    }
    for (; at < file.End; ++at) {
      if (file.Buffer[at] >= 0x80) {
        file.FirstNonAscii = file.BufferOffset + at;
        break;
      }
    }
  }
}

// Whether a character is waiting, refilling the buffer once when it is empty. No character
// means the end of the data: a stored Ctrl-Z, or a read that found nothing (which is tried
// again at the next look, as a console may have more to give).
bool HaveData(Runtime& rt, TextFile& file) {
  if (file.Position < file.End) return true;
  if (file.AtCtrlZ) return false;
  // A disk file's read that gave less than it asked for met the end of its data: a further
  // read would only say so again, once for every source.
  if (file.ReadShort && file.Capacity == DiskBlockSize && file.Mode == FileMode::Reading)
    return false;
  Refill(rt, file);
  return file.Position < file.End;
}

// Consumes the line end at Position: an LF alone, or a CR and an LF right after it.
void ConsumeLineEnd(Runtime& rt, TextFile& file) {
  if (file.Buffer[file.Position++] == LineFeed) return;
  if (HaveData(rt, file) && file.Buffer[file.Position] == LineFeed) ++file.Position;
}

void WriteOut(Runtime& rt, TextFile& file) {
  size_t size = file.Position;
  file.Position = 0;
  if (size == 0) return;
  size_t written = 0;
  FailureNumber failure = rt.Platform->Write(file.Handle, file.Buffer, size, written);
  file.WrittenOut += written;
  if (file.WriteBack && file.WrittenOut - file.WrittenBack >= WriteBackStep) {
    rt.Platform->StartWriteBack(file.Handle, file.WrittenBack, WriteBackStep);
    file.WrittenBack += WriteBackStep;
  }
  CheckBreak(rt);
  if (failure != 0)
    rt.PendingResult = failure;
  else if (!file.DeviceStream && written < size)
    rt.PendingResult = Failure::WriteFailed;  // the medium is full
}

bool BeginItem(Runtime& rt, TextFile& file) {
  if (rt.PendingResult != 0) return false;
  if (file.Mode != FileMode::Writing) {
    rt.PendingResult = Failure::NotOpenForWriting;
    return false;
  }
  return true;
}

// Characters go into the buffer; a full buffer is written out at once, in the middle of an
// item if need be.
void Put(Runtime& rt, TextFile& file, const char* text, size_t size) {
  while (size > 0) {
    size_t room = file.Capacity - file.Position;
    size_t n = size < room ? size : room;
    std::memcpy(file.Buffer + file.Position, text, n);
    file.Position += static_cast<uint32_t>(n);
    text += n;
    size -= n;
    if (file.Position == file.Capacity) WriteOut(rt, file);
  }
}

void PutSpaces(Runtime& rt, TextFile& file, int count) {
  static constexpr char Spaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (count > 0) {
    int n = count < 16 ? count : 16;
    Put(rt, file, Spaces, static_cast<size_t>(n));
    count -= n;
  }
}

void StatementEnd(Runtime& rt, TextFile& file) {
  if (file.Mode == FileMode::Writing && (file.Interactive || file.WriteOutNext) &&
      rt.PendingResult == 0) {
    file.WriteOutNext = false;
    WriteOut(rt, file);
  }
}

// Nothing in the buffer, and the next read from Offset on: by offset (Positional), or where the
// handle stands, which is then Offset. Reading from the file's first byte is reading its start.
void StartAt(TextFile& file, bool positional, uint64_t offset) {
  file.Positional = positional;
  file.AtCtrlZ = false;
  file.ReadShort = false;
  file.AtStart = offset == 0;
  file.BufferOffset = offset;
  file.NextOffset = offset;
  file.Position = 0;
  file.End = 0;
}

void Bind(TextFile& file, FileMode mode, int handle, bool standard) {
  file.Handle = handle;
  file.WrittenOut = 0;
  file.WriteBack = false;
  file.WrittenBack = 0;
  file.DeviceStream = false;
  file.Interactive = false;
  file.WriteOutNext = false;
  file.Mode = mode;
  file.Standard = standard;
  file.FirstNonAscii = UINT64_MAX;
  file.MarkLength = 0;
  StartAt(file, false, 0);
}


// Binds File for writing to Handle, and tells how it is written out: a console as a person or
// a program reads it, a disk file in large blocks, a device or a pipe a little at a time.
void BindWriting(Runtime& rt, TextFile& file, int handle, bool standard) {
  Bind(file, FileMode::Writing, handle, standard);
  Host& host = *rt.Platform;
  file.DeviceStream = host.IsCharacterDevice(handle);
  if (standard) {
    // A console on a terminal shows each statement at once. Any other (a file, a pipe, the
    // null device) is written in large blocks: the first statement at once, so that a console
    // that takes nothing stops the run at its first line; then each block, and what is left
    // before the run waits for anything and when it stops.
    file.Interactive = host.IsTerminal(handle);
    file.WriteOutNext = !file.Interactive;
    file.Capacity = file.Interactive ? DeviceBufferSize : ConsoleBlockSize;
  } else {
    file.Interactive = file.DeviceStream;
    file.Capacity = host.IsRegularFile(handle) ? DiskBlockSize : DeviceBufferSize;
  }
}

}  // namespace

void OpenForReading(Runtime& rt, TextFile& file, std::string_view name) {
  if (name.empty()) {
    Bind(file, FileMode::Reading, Host::StandardInputHandle, true);
    file.Capacity = DeviceBufferSize;
    return;
  }
  int handle = -1;
  FailureNumber failure = rt.Platform->OpenRead(name, handle);
  CheckBreak(rt);  // an open that waits (a FIFO, a device) comes back at a break
  if (failure != 0) {
    rt.PendingResult = failure;
    file.Mode = FileMode::Closed;
    return;
  }
  Bind(file, FileMode::Reading, handle, false);
  file.Capacity = rt.Platform->IsRegularFile(handle) ? DiskBlockSize : DeviceBufferSize;
}

void CreateForWriting(Runtime& rt, TextFile& file, std::string_view name) {
  OpenForWriting(rt, file, name);
  if (rt.PendingResult != 0 || file.Standard) return;
  CheckBreak(rt);  // before an old file of the name is emptied
  const FailureNumber failure = rt.Platform->EndFileAt(file.Handle, 0);
  if (failure != 0) rt.PendingResult = failure;
}

void EndWrittenFile(Runtime& rt, TextFile& file) {
  if (rt.PendingResult != 0) return;
  if (file.Mode != FileMode::Writing) {
    rt.PendingResult = Failure::NotOpenForWriting;
    return;
  }
  WriteOut(rt, file);
  if (rt.PendingResult != 0 || file.Standard) return;
  const FailureNumber failure = rt.Platform->EndFileAt(file.Handle, file.WrittenOut);
  if (failure != 0) rt.PendingResult = failure;
}

void OpenForWriting(Runtime& rt, TextFile& file, std::string_view name) {
  int handle = Host::StandardOutputHandle;
  bool standard = name.empty();
  if (!standard) {
    CheckBreak(rt);  // nothing is created after a break
    FailureNumber failure = rt.Platform->OpenWrite(name, handle);
    CheckBreak(rt);  // an open that waits (a FIFO) comes back at a break
    if (failure != 0) {
      rt.PendingResult = failure;
      file.Mode = FileMode::Closed;
      return;
    }
  }
  BindWriting(rt, file, handle, standard);
}

void BindForWriting(Runtime& rt, TextFile& file, int handle) {
  BindWriting(rt, file, handle, false);
}

void WriteOutFile(Runtime& rt, TextFile& file) {
  if (rt.PendingResult != 0) return;
  if (file.Mode != FileMode::Writing) {
    rt.PendingResult = Failure::NotOpenForWriting;
    return;
  }
  WriteOut(rt, file);
}

void WriteOutConsole(Runtime& rt) {
  TextFile& out = rt.StandardOutput;
  if (out.Mode == FileMode::Writing && out.Position > 0 && rt.PendingResult == 0)
    WriteOut(rt, out);
}

bool TakeBlock(Runtime& rt, TextFile& file, const char*& data, size_t& size) {
  size = 0;
  if (rt.PendingResult != 0) return false;
  if (file.Mode != FileMode::Reading) {
    rt.PendingResult = Failure::NotOpenForReading;
    return false;
  }
  if (!HaveData(rt, file)) return false;
  data = reinterpret_cast<const char*>(file.Buffer + file.Position);
  size = file.End - file.Position;
  file.Position = file.End;
  return true;
}

size_t ReadLineInto(Runtime& rt, TextFile& file, char* dest, size_t capacity) {
  if (rt.PendingResult != 0) return 0;
  if (file.Mode != FileMode::Reading) {
    rt.PendingResult = Failure::NotOpenForReading;
    return 0;
  }
  // The text of the line, up to its line end or the end of the data; the character after
  // Capacity of them is not looked at.
  size_t length = 0;
  while (length < capacity) {
    if (!HaveData(rt, file)) break;  // the end of the data, or a failed read, ends the text
    const unsigned char* p = file.Buffer + file.Position;
    size_t want = file.End - file.Position;
    if (want > capacity - length) want = capacity - length;
    const size_t n = FindLineEnd(p, want);
    std::memcpy(dest + length, p, n);
    length += n;
    file.Position += static_cast<uint32_t>(n);
    if (n < want) {
      ConsumeLineEnd(rt, file);
      return length;
    }
  }
  // The rest of a line longer than Capacity, and its line end. At the end of the data this
  // looks once more, which on a console is one more read.
  if (rt.PendingResult != 0) return length;
  while (HaveData(rt, file)) {
    const unsigned char* p = file.Buffer + file.Position;
    const size_t available = file.End - file.Position;
    const size_t n = FindLineEnd(p, available);
    file.Position += static_cast<uint32_t>(n);
    if (n < available) {
      ConsumeLineEnd(rt, file);
      return length;
    }
  }
  return length;
}


void StartReadingPart(Runtime& rt, TextFile& file, uint64_t offset, uint64_t stop) {
  StartAt(file, true, offset);
  if (offset == 0) return;
  // The two characters before Offset tell whether a line starts there.
  unsigned char before[2];
  size_t got = 0;
  const FailureNumber failure = rt.Platform->ReadAt(file.Handle, offset - 2, before, 2, got);
  CheckBreak(rt);
  if (failure != 0) {
    rt.PendingResult = failure;
    return;
  }
  if (got < 2 || before[0] == CtrlZ || before[1] == CtrlZ) {
    file.AtCtrlZ = true;  // no data here: the file ends before Offset, or its data do
    return;
  }
  if (before[1] == LineFeed) return;  // a line ended just before, with CR LF or an LF alone
  if (before[1] == CarriageReturn) {
    // A line ended just before: the LF of its line end may stand at Offset.
    if (HaveData(rt, file) && file.Buffer[file.Position] == LineFeed) ++file.Position;
    return;
  }
  // The line that runs across Offset, and its line end, belong to the part before. It is
  // passed over up to Stop at most: no line may start in this part at all, and the part before
  // reads that line to its end anyway.
  while (FileOffset(file) < stop) {
    if (!HaveData(rt, file)) return;
    const size_t look = stop - file.BufferOffset < file.End
                            ? static_cast<size_t>(stop - file.BufferOffset) - file.Position
                            : file.End - file.Position;
    const size_t lineEnd = FindLineEnd(file.Buffer + file.Position, look);
    file.Position += static_cast<uint32_t>(lineEnd);
    if (lineEnd == look) continue;
    if (FileOffset(file) + 1 == stop) {
      ++file.Position;  // the next line starts in the next part, whatever follows its end
      return;
    }
    ConsumeLineEnd(rt, file);
    return;
  }
}

void ResumeReadingAt(Runtime& rt, TextFile& file, uint64_t offset) {
  const uint64_t block = offset - offset % DiskBlockSize;
  StartAt(file, true, block);
  if (offset == block) return;
  if (HaveData(rt, file)) {
    const uint64_t into = offset - file.BufferOffset;
    file.Position = into < file.End ? static_cast<uint32_t>(into) : file.End;
  }
}

bool AtEndOfBuffer(Runtime& rt, TextFile& file) {
  if (rt.PendingResult != 0) return false;
  if (file.Mode != FileMode::Reading) {
    rt.PendingResult = Failure::NotOpenForReading;
    return false;
  }
  return !HaveData(rt, file);
}

void WriteText(Runtime& rt, TextFile& file, std::string_view text, int16_t width) {
  if (!BeginItem(rt, file)) return;
  PutSpaces(rt, file, width - static_cast<int>(text.size()));
  Put(rt, file, text.data(), text.size());
}

void WriteChar(Runtime& rt, TextFile& file, char ch, int16_t width) {
  if (!BeginItem(rt, file)) return;
  PutSpaces(rt, file, width - 1);
  Put(rt, file, &ch, 1);
}

void WriteNumber(Runtime& rt, TextFile& file, int64_t value, int16_t width) {
  if (!BeginItem(rt, file)) return;
  char digits[1 + MaxDecimalDigits];
  size_t n = 0;
  if (value < 0) digits[n++] = '-';
  n += PutDecimal(digits + n, value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
  PutSpaces(rt, file, width - static_cast<int>(n));
  Put(rt, file, digits, n);
}

void EndLine(Runtime& rt, TextFile& file) {
  if (BeginItem(rt, file)) {
    static constexpr char LineEnd[2] = {'\r', '\n'};
    Put(rt, file, LineEnd, 2);
  }
  StatementEnd(rt, file);
}

void EndWrite(Runtime& rt, TextFile& file) { StatementEnd(rt, file); }

void CloseFile(Runtime& rt, TextFile& file) {
  switch (file.Mode) {
    case FileMode::Closed:
      rt.PendingResult = Failure::NotOpen;
      return;
    case FileMode::Writing:
      WriteOut(rt, file);
      break;
    case FileMode::Reading:
      break;
  }
  if (!file.Standard) {
    FailureNumber failure = rt.Platform->Close(file.Handle);
    if (failure != 0) rt.PendingResult = failure;  // replaces a failure of the write-out
  }
  file.Mode = FileMode::Closed;
  file.Position = 0;
  file.End = 0;
}
