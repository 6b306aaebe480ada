// Takes the parameters of a fuzz input from its front, one byte or one counted run at a time,
// so that a seed file can be written by hand: the parameters first, then the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ByteReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;

  // The next byte, or 0 once the input is used up.
  uint8_t Take() { return At < Size ? Data[At++] : 0; }
  // The next Count bytes, fewer when the input ends sooner.
  std::string_view TakeRun(size_t count) {
    size_t n = count < Size - At ? count : Size - At;
    std::string_view run(reinterpret_cast<const char*>(Data) + At, n);
    At += n;
    return run;
  }
  // A run whose length is given by the byte in front of it.
  std::string_view TakeCounted() { return TakeRun(Take()); }
  std::string_view Rest() { return TakeRun(Size - At); }
};
