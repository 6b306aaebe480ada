// The failure numbers: what a failed open, read, write or close records, the same number for
// the same cause on every host. The failure line prints the number in three digits and the
// exit status is the number itself, so every one lies between 1 and 255.
#pragma once

#include <cstdint>

// The number a failing platform call records; 0 means the call succeeded.
using FailureNumber = uint16_t;

namespace Failure {
// Opens. The run shows them through its own "Could not open" line.
inline constexpr FailureNumber FileNotFound = 2;
// A directory of the path is missing or is no directory, the name is too long, a link loop.
inline constexpr FailureNumber PathNotFound = 3;
inline constexpr FailureNumber TooManyOpenFiles = 4;
// Access denied, a directory, a read-only file system, any other refusal.
inline constexpr FailureNumber AccessDenied = 5;

// Transfers and closes, which end the run with the failure line.
inline constexpr FailureNumber ReadFailed = 100;  // any read failure but an I/O error
// No space, a quota, a file too large, a closed pipe, a short write on a file, any other.
inline constexpr FailureNumber WriteFailed = 101;
inline constexpr FailureNumber NotOpen = 103;
inline constexpr FailureNumber NotOpenForReading = 104;
inline constexpr FailureNumber NotOpenForWriting = 105;
// A failing device, as DOS reported it: 150 and the device's error number.
inline constexpr FailureNumber DeviceFailed = 150;
inline constexpr FailureNumber WriteProtected = DeviceFailed + 0;
inline constexpr FailureNumber WriteFault = DeviceFailed + 10;
inline constexpr FailureNumber ReadFault = DeviceFailed + 11;
}  // namespace Failure
