// The Windows error codes of failed file services turned into the tool's failure numbers, the
// same numbers the POSIX host gives for the same causes.
#include "runtime/win32_failures.h"

namespace {

bool IsDeviceError(uint32_t error) {
  return error >= WindowsError::WriteProtect && error <= WindowsError::GenFailure;
}

// What DOS reported for a failing device: 150 and the device error number, at most 162.
FailureNumber DeviceFailure(uint32_t error) {
  return static_cast<FailureNumber>(150 + (error - WindowsError::WriteProtect));
}

}  // namespace

FailureNumber WindowsOpenFailure(uint32_t error) {
  switch (error) {
    case WindowsError::FileNotFound:
      return 2;
    case WindowsError::PathNotFound:
    case WindowsError::InvalidDrive:
    case WindowsError::BadNetPath:
    case WindowsError::BadNetName:
    case WindowsError::InvalidName:
    case WindowsError::BadPathname:
    case WindowsError::FilenameExcedRange:
    case WindowsError::Directory:            // a part of the path is not a directory
    case WindowsError::CantResolveFilename:  // a loop of links
      return 3;
    case WindowsError::TooManyOpenFiles:
      return 4;
    default:
      return 5;  // access denied, a sharing violation, a failing device, any other refusal
  }
}

FailureNumber WindowsReadFailure(uint32_t error) {
  if (IsDeviceError(error)) return DeviceFailure(error);
  return error == WindowsError::IoDevice ? 161 : 100;
}

FailureNumber WindowsWriteFailure(uint32_t error) {
  if (IsDeviceError(error)) return DeviceFailure(error);
  return error == WindowsError::IoDevice ? 160 : 101;
}
