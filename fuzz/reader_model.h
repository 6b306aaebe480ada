// The reading rules step by step, one character at a time: a look at an empty buffer is one
// platform read of up to BufferSize bytes that never crosses into the next piece of the input;
// a read that finds nothing, or a stored Ctrl-Z, answers Ctrl-Z; a Ctrl-Z is never consumed. It
// gives the lines and the size of every read, for holding the block-wise reader against.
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

  char Look() {
    if (Position < Buffer.size()) return Buffer[Position];
    Buffer.clear();
    Position = 0;
    if (!Pieces.empty()) {
      std::string& piece = Pieces.front();
      Buffer = piece.substr(0, BufferSize);
      piece.erase(0, Buffer.size());
      if (piece.empty()) Pieces.pop_front();
    }
    Reads.push_back(Buffer.size());
    return Buffer.empty() ? CtrlZ : Buffer[0];
  }

  void Consume() { ++Position; }

  // The text up to CR or Ctrl-Z, at most Capacity characters (the one after them is not looked
  // at); then the rest of the line and its line end, CR and an LF right after it.
  std::string ReadLine(size_t capacity) {
    std::string text;
    while (text.size() < capacity) {
      char c = Look();
      if (c == CR || c == CtrlZ) break;
      text += c;
      Consume();
    }
    for (;;) {
      char c = Look();
      if (c == CtrlZ) break;
      Consume();
      if (c == CR) {
        if (Look() == LF) Consume();
        break;
      }
    }
    return text;
  }

  bool AtEnd() { return Look() == CtrlZ; }
};
