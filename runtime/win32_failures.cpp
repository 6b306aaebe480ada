// The Windows error codes of failed file services turned into the tool's failure numbers, the
// same numbers the POSIX host gives for the same causes.
#include "runtime/win32_failures.h"

namespace {

bool IsDeviceError(uint32_t error) {
  return error >= WindowsError::WriteProtect && error <= WindowsError::GenFailure;
}

// What DOS reported for a failing device: 150 and the device error number, at most 162.
FailureNumber DeviceFailure(uint32_t error) {
  return static_cast<FailureNumber>(Failure::DeviceFailed + (error - WindowsError::WriteProtect));
}

}  // namespace

FailureNumber WindowsOpenFailure(uint32_t error) {
  switch (error) {
    case WindowsError::FileNotFound:
      return Failure::FileNotFound;
    case WindowsError::PathNotFound:
    case WindowsError::InvalidDrive:
    case WindowsError::BadNetPath:
    case WindowsError::BadNetName:
    case WindowsError::InvalidName:
    case WindowsError::BadPathname:
    case WindowsError::FilenameExcedRange:
    case WindowsError::Directory:            // a part of the path is not a directory
    case WindowsError::CantResolveFilename:  // a loop of links
      return Failure::PathNotFound;
    case WindowsError::TooManyOpenFiles:
      return Failure::TooManyOpenFiles;
    default:
      return Failure::AccessDenied;  // access denied, a sharing violation, a failing device, any other refusal
  }
}

FailureNumber WindowsReadFailure(uint32_t error) {
  if (IsDeviceError(error)) return DeviceFailure(error);
  return error == WindowsError::IoDevice ? Failure::ReadFault : Failure::ReadFailed;
}

FailureNumber WindowsWriteFailure(uint32_t error) {
  if (IsDeviceError(error)) return DeviceFailure(error);
  return error == WindowsError::IoDevice ? Failure::WriteFault : Failure::WriteFailed;
}
