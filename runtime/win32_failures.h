// The failure numbers of the Windows host: what a Windows error code of a failed open, read,
// write or close becomes. Plain functions without Windows headers, so that every host builds
// and tests them.
#pragma once

#include <cstdint>

#include "runtime/host.h"

// The Windows error codes (winerror.h) that the failure numbers tell apart, and those the host
// layer treats as the end of the data. The Windows host checks each against its header.
namespace WindowsError {
inline constexpr uint32_t InvalidFunction = 1;
inline constexpr uint32_t FileNotFound = 2;
inline constexpr uint32_t PathNotFound = 3;
inline constexpr uint32_t TooManyOpenFiles = 4;
inline constexpr uint32_t AccessDenied = 5;
inline constexpr uint32_t InvalidHandle = 6;
inline constexpr uint32_t InvalidDrive = 15;
// The device errors of DOS, in their order: 150 + (code - WriteProtect) on every transfer.
inline constexpr uint32_t WriteProtect = 19;
inline constexpr uint32_t NotReady = 21;
inline constexpr uint32_t Crc = 23;
inline constexpr uint32_t WriteFault = 29;
inline constexpr uint32_t ReadFault = 30;
inline constexpr uint32_t GenFailure = 31;
inline constexpr uint32_t SharingViolation = 32;
inline constexpr uint32_t HandleEof = 38;
inline constexpr uint32_t HandleDiskFull = 39;
inline constexpr uint32_t BadNetPath = 53;
inline constexpr uint32_t BadNetName = 67;
inline constexpr uint32_t BrokenPipe = 109;
inline constexpr uint32_t DiskFull = 112;
inline constexpr uint32_t InvalidName = 123;
inline constexpr uint32_t BadPathname = 161;
inline constexpr uint32_t FilenameExcedRange = 206;
inline constexpr uint32_t FileTooLarge = 223;
inline constexpr uint32_t NoData = 232;
inline constexpr uint32_t PipeNotConnected = 233;
inline constexpr uint32_t Directory = 267;
inline constexpr uint32_t OperationAborted = 995;
inline constexpr uint32_t IoDevice = 1117;
inline constexpr uint32_t DiskQuotaExceeded = 1295;
inline constexpr uint32_t NotEnoughQuota = 1816;
inline constexpr uint32_t CantResolveFilename = 1921;
}  // namespace WindowsError

// Each answers a number from 1 to 255, whatever the code (0 included, which a failed call
// should never leave), so that the failure line and the exit status always agree.
// An open or create: 2 file not found, 3 path not found, 4 too many open files, 5 any other.
FailureNumber WindowsOpenFailure(uint32_t error);
// A read: a device error as 150 + its number (161 a read fault), 100 any other.
FailureNumber WindowsReadFailure(uint32_t error);
// A write or a close: a device error as 150 + its number (150 write-protected, 160 a write
// fault), 101 any other: a full disk, a quota, a closed pipe.
FailureNumber WindowsWriteFailure(uint32_t error);
