// The reading rules step by step, one character at a time: a look at an empty buffer is one
// platform read of up to BufferSize bytes that never crosses into the next piece of the input;
// a read that finds nothing, or a stored Ctrl-Z, answers Ctrl-Z; a Ctrl-Z is never consumed.
// The first read of the data passes over a byte-order mark: a piece of a pipe that holds only a
// start of one is completed by the next reads, into the same buffer, before it is judged, and a
// mark that was all a read gave is followed by the next read. It gives the lines and the size
// of every read, for holding the block-wise reader against. A disk file (any buffer but the
// device's 128 bytes) is read no more once a read gave less than it asked for: that read met the
// end of its data.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

struct ModelReader {
  std::deque<std::string> Pieces;
  size_t BufferSize = 128;
  std::string Buffer;
  size_t Position = 0;
  std::vector<size_t> Reads;  // the bytes each platform read delivered, in order

  static constexpr char CR = '\r', LF = '\n', CtrlZ = '\x1A';

  bool Started = false;
  bool Short = false;  // a disk file's last read gave less than it asked for

  bool IsDisk() const { return BufferSize != 128; }

  // One platform read of up to Room bytes.
  std::string ReadPiece(size_t room) {
    std::string got;
    if (!Pieces.empty()) {
      std::string& piece = Pieces.front();
      got = piece.substr(0, room);
      piece.erase(0, got.size());
      if (piece.empty()) Pieces.pop_front();
    }
    Reads.push_back(got.size());
    Short = got.size() < room;
    return got;
  }

  static bool IsMarkStart(const std::string& bytes) {
    return bytes.size() < 3 && std::string("\xEF\xBB\xBF").compare(0, bytes.size(), bytes) == 0;
  }

  char Look() {
    if (Position < Buffer.size()) return Buffer[Position];
    if (IsDisk() && Short) return CtrlZ;
    Position = 0;
    Buffer = ReadPiece(BufferSize);
    if (!Started) {
      Started = true;
      while (!IsDisk() && !Buffer.empty() && IsMarkStart(Buffer)) {
        const std::string more = ReadPiece(BufferSize - Buffer.size());
        if (more.empty()) break;
        Buffer += more;
      }
      if (Buffer.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        if (Buffer.size() > 3) {
          Position = 3;
        } else {
          Buffer = ReadPiece(BufferSize);
        }
      }
    }
    return Position < Buffer.size() ? Buffer[Position] : CtrlZ;
  }

  void Consume() { ++Position; }

  // The text up to CR, LF or Ctrl-Z, at most Capacity characters (the one after them is not
  // looked at); then the rest of the line and its line end: an LF, or a CR and an LF right
  // after it.
  std::string ReadLine(size_t capacity) {
    std::string text;
    while (text.size() < capacity) {
      char c = Look();
      if (c == CR || c == LF || c == CtrlZ) break;
      text += c;
      Consume();
    }
    for (;;) {
      char c = Look();
      if (c == CtrlZ) break;
      Consume();
      if (c == LF) break;
      if (c == CR) {
        if (Look() == LF) Consume();
        break;
      }
    }
    return text;
  }

  bool AtEnd() { return Look() == CtrlZ; }
};
