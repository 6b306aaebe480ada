// The failure numbers of the Windows host for every Windows error it tells apart, and the one
// promise that holds for every code: a number from 1 to 255, so the exit status is that number.
#include "runtime/win32_failures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

namespace E = WindowsError;

struct Row {
  const char* cause;
  uint32_t error;
  FailureNumber open;
  FailureNumber read;
  FailureNumber write;  // and close
};

// The numbers the POSIX host gives for the same causes (the README's failure numbers).
const Row Rows[] = {
    {"file not found", E::FileNotFound, 2, 100, 101},
    {"path not found", E::PathNotFound, 3, 100, 101},
    {"no such drive", E::InvalidDrive, 3, 100, 101},
    {"network path not found", E::BadNetPath, 3, 100, 101},
    {"network name not found", E::BadNetName, 3, 100, 101},
    {"invalid name", E::InvalidName, 3, 100, 101},
    {"bad path name", E::BadPathname, 3, 100, 101},
    {"name too long", E::FilenameExcedRange, 3, 100, 101},
    {"not a directory", E::Directory, 3, 100, 101},
    {"loop of links", E::CantResolveFilename, 3, 100, 101},
    {"too many open files", E::TooManyOpenFiles, 4, 100, 101},
    {"access denied", E::AccessDenied, 5, 100, 101},
    {"sharing violation", E::SharingViolation, 5, 100, 101},
    {"invalid function", E::InvalidFunction, 5, 100, 101},
    {"invalid handle", E::InvalidHandle, 5, 100, 101},
    {"operation aborted", E::OperationAborted, 5, 100, 101},
    {"end of file", E::HandleEof, 5, 100, 101},
    {"disk full", E::DiskFull, 5, 100, 101},
    {"handle disk full", E::HandleDiskFull, 5, 100, 101},
    {"disk quota exceeded", E::DiskQuotaExceeded, 5, 100, 101},
    {"not enough quota", E::NotEnoughQuota, 5, 100, 101},
    {"file too large", E::FileTooLarge, 5, 100, 101},
    {"broken pipe", E::BrokenPipe, 5, 100, 101},
    {"pipe being closed", E::NoData, 5, 100, 101},
    {"pipe not connected", E::PipeNotConnected, 5, 100, 101},
    {"I/O device error", E::IoDevice, 5, 161, 160},
    // The device errors: 150 + their distance from the first of them.
    {"write-protected", E::WriteProtect, 5, 150, 150},
    {"unknown unit", 20, 5, 151, 151},
    {"drive not ready", E::NotReady, 5, 152, 152},
    {"unknown command", 22, 5, 153, 153},
    {"CRC error", E::Crc, 5, 154, 154},
    {"bad request length", 24, 5, 155, 155},
    {"seek error", 25, 5, 156, 156},
    {"not a DOS disk", 26, 5, 157, 157},
    {"sector not found", 27, 5, 158, 158},
    {"out of paper", 28, 5, 159, 159},
    {"write fault", E::WriteFault, 5, 160, 160},
    {"read fault", E::ReadFault, 5, 161, 161},
    {"general failure", E::GenFailure, 5, 162, 162},
    // Codes that, passed through, exited with status 0 (256, 1280) or printed another number
    // than the exit status (1999 as 999, with status 207).
    {"code 256", 256, 5, 100, 101},
    {"code 1280", 1280, 5, 100, 101},
    {"code 1999", 1999, 5, 100, 101},
    {"no code left", 0, 5, 100, 101},
    {"largest code", UINT32_MAX, 5, 100, 101},
};

TEST(WindowsFailureTest, EveryCodeTheHostTellsApart) {
  for (const Row& row : Rows) {
    SCOPED_TRACE(row.cause);
    EXPECT_EQ(WindowsOpenFailure(row.error), row.open);
    EXPECT_EQ(WindowsReadFailure(row.error), row.read);
    EXPECT_EQ(WindowsWriteFailure(row.error), row.write);
  }
}

// Every code up to 70,000 (the system's own reach to about 16,000) and a few HRESULT and
// NTSTATUS values: never 0, which would be a success, and never above 255, which the exit
// status would cut.
TEST(WindowsFailureTest, EveryCodeGivesANumberTheExitStatusKeeps) {
  auto check = [](uint32_t error) {
    for (FailureNumber number :
         {WindowsOpenFailure(error), WindowsReadFailure(error), WindowsWriteFailure(error)}) {
      if (number < 1 || number > 255) {
        ADD_FAILURE() << "code " << error << " gives " << number;
        return false;
      }
    }
    return true;
  };
  for (uint32_t error = 0; error <= 70000; ++error)
    if (!check(error)) return;
  for (uint32_t error : {0x8007'0070u, 0xC000'0022u, UINT32_MAX - 1, UINT32_MAX}) check(error);
}

}  // namespace
