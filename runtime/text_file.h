// TextFile: a text file or standard stream, read line by line or written statement by statement
// through its own inline buffer. A line read ends at CR LF, at a CR alone or at an LF alone; a
// Ctrl-Z ends the data; a UTF-8 byte-order mark at the very start is passed over. Lines written
// end in CR LF. No operation returns an error: a failure is recorded in the run's PendingResult,
// and reading and writing do nothing while one is pending.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/line_ends.h"
#include "textutil/bounded_string.h"

struct Runtime;

enum class FileMode : uint8_t { Closed, Reading, Writing };

// Standard streams, pipes, terminals and other devices move data in pieces of this size, so
// that a standard input shared by two TextFiles is split between them exactly as it would be
// on the original platform.
inline constexpr uint32_t DeviceBufferSize = 128;
// Ordinary disk files move data in blocks of this size: nothing observable depends on it.
inline constexpr uint32_t DiskBlockSize = 65536;
// How many bytes of a file that is written are sent on to its disk together (TextFile's
// WriteBack): few calls, and the disk kept busy while the rest is made.
inline constexpr uint64_t WriteBackStep = uint64_t{8} << 20;
// A console that is no terminal is written in blocks of this size: few enough writes for a
// tree's thousands of lines, and no more of its buffer touched than they take.
inline constexpr uint32_t ConsoleBlockSize = 16384;

inline constexpr unsigned char CtrlZ = 26;  // ends the readable data
// The UTF-8 byte-order mark that editors on Windows put at the start of a text file.
inline constexpr unsigned char ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

struct TextFile {
  int Handle = -1;
  FileMode Mode = FileMode::Closed;
  bool Standard = false;      // bound to a standard stream, whose handle is never closed
  bool DeviceStream = false;  // a character device: short writes go unnoticed
  // Written out at every statement end, as a console shows each statement at once: a terminal,
  // or any device that is not the standard output.
  bool Interactive = false;
  // The next statement end writes out what is buffered, whatever the stream.
  bool WriteOutNext = false;
  uint32_t Capacity = DeviceBufferSize;  // how much of Buffer is in use
  uint32_t Position = 0;                 // next character to read or free place to write
  uint32_t End = 0;                      // reading: end of the valid data
  // Reading: a Ctrl-Z stands at End. It is never consumed, so nothing after it is ever looked
  // at and no further read is made.
  bool AtCtrlZ = false;
  // A disk file read by offset, from wherever reading began (a part of a file that several
  // readers share out): each block is asked for at NextOffset rather than where the handle
  // stands. BufferOffset is the offset of Buffer[0] in the file, in either way of reading.
  bool Positional = false;
  uint64_t BufferOffset = 0;
  uint64_t NextOffset = 0;
  // The next read is the first of the file's data: a UTF-8 byte-order mark there is no text.
  bool AtStart = false;
  // The latest read gave less than it asked for: of a disk file, the end of its data.
  bool ReadShort = false;
  // Writing: the bytes the file has taken so far, from its start.
  uint64_t WrittenOut = 0;
  // Writing a new disk file that is made durable at its end: its bytes are sent on to the disk
  // every WriteBackStep of them as it is written, rather than all at the end.
  bool WriteBack = false;
  uint64_t WrittenBack = 0;  // the bytes sent on so far
  // Reading, where its owner asks for it (WatchAscii, kept from one file to the next): the
  // offset of the data's first byte that is no ASCII, found as each block is read; and the
  // byte-order mark passed over at the start. Together they tell where an editor that counts
  // characters, not bytes, puts a line.
  bool WatchAscii = false;
  uint64_t FirstNonAscii = UINT64_MAX;
  uint8_t MarkLength = 0;
  unsigned char Buffer[DiskBlockSize];
};

// The empty name binds the file to the standard input without opening anything.
void OpenForReading(Runtime& rt, TextFile& file, std::string_view name);
// Creates the file or empties it; the empty name binds the file to the standard output.
void CreateForWriting(Runtime& rt, TextFile& file, std::string_view name);
// The same in two steps, so that the caller can tell which file it got before anything of it
// is lost: opens the file for writing or creates it, keeping what it holds; it is then written
// from its start over what it held, and EndWrittenFile ends it where the new bytes end (an
// ordinary file; a pipe, a device and the standard output have no end). A failure of either
// is pending. Writing over the old bytes, rather than emptying the file first, spares the
// system the freeing of its pages and the flush that some file systems make at the close of
// a file that was emptied.
void OpenForWriting(Runtime& rt, TextFile& file, std::string_view name);
void EndWrittenFile(Runtime& rt, TextFile& file);
// Binds File for writing to a file the host has made (an output's replacement), as opening it
// would have bound it.
void BindForWriting(Runtime& rt, TextFile& file, int handle);
// Writes out what the file buffers; a failure is pending.
void WriteOutFile(Runtime& rt, TextFile& file);

// The next of the data as they stand in the buffer (past a byte-order mark at the start, up to
// a Ctrl-Z that ends them), taken whole: a reader that follows the text across lines takes a
// file a block at a time. False at the end of the data, or when a failure is pending (a read's
// own, or 104 for a file not open for reading).
bool TakeBlock(Runtime& rt, TextFile& file, const char*& data, size_t& size);

// Reads the current line into Dest, keeping at most Capacity characters, and moves to the
// start of the next line; returns the number kept. A line ends at CR LF, at a CR alone or at
// an LF alone (an LF CR pair is two line ends); Ctrl-Z or the physical end ends the data.
size_t ReadLineInto(Runtime& rt, TextFile& file, char* dest, size_t capacity);
// ReadLine (file, dest) with the capacity of Dest is in runtime.h, with its inline fast path.
// Where the next character to read stands in the file.
inline uint64_t FileOffset(const TextFile& file) { return file.BufferOffset + file.Position; }

// Whether the data of a disk file are known to end where the next character would stand: at a
// Ctrl-Z, or at the end of a read that found less than it asked for. A file read in parts may
// have been cut short there while its parts were read.
inline bool DataEndHere(const TextFile& file) {
  return file.Position == file.End && (file.AtCtrlZ || file.ReadShort);
}

// Reads an open disk file by offset from here on, starting at the first line that begins at
// or after Offset, a multiple of the block size: a line begins there when an LF, or a CR not
// followed by LF, stands just before it. The blocks are those that reading the file from its
// start would read, so a line is read exactly as it would be there: a line that runs across
// Offset belongs to the part before it and is passed over here, but not past Stop, the start
// of the next part: when no line starts before Stop, the file is left at Stop. With nothing
// left in the file, or a Ctrl-Z just before Offset, the data end at once; a failed read is
// pending.
void StartReadingPart(Runtime& rt, TextFile& file, uint64_t offset, uint64_t stop);
// Reads an open disk file by offset from Offset on, the start of a line, as if every line
// before it had been read: the block that holds Offset is read again.
void ResumeReadingAt(Runtime& rt, TextFile& file, uint64_t offset);

// True when the readable data are exhausted. Consumes nothing.
bool AtEndOfBuffer(Runtime& rt, TextFile& file);
inline bool AtEnd(Runtime& rt, TextFile& file) {
  // A character waiting in the buffer answers false whatever else holds; this is the answer
  // for nearly every line.
  if (file.Mode == FileMode::Reading && file.Position < file.End) return false;
  return AtEndOfBuffer(rt, file);
}

// Write items: right-justified in Width, never cut.
void WriteText(Runtime& rt, TextFile& file, std::string_view text, int16_t width = 0);
void WriteChar(Runtime& rt, TextFile& file, char ch, int16_t width = 0);
void WriteNumber(Runtime& rt, TextFile& file, int64_t value, int16_t width = 0);
// Statement ends: EndLine writes CR LF first; an interactive stream is written out at either.
void EndLine(Runtime& rt, TextFile& file);
void EndWrite(Runtime& rt, TextFile& file);

// Writes out what the standard output holds, before the run waits for anything from outside
// (a terminal, a pipe, a FIFO): a run that waits shows all it has printed before.
void WriteOutConsole(Runtime& rt);

// Writes out what is buffered and closes; a standard stream only becomes closed.
void CloseFile(Runtime& rt, TextFile& file);
