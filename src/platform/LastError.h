#pragma once

#include <cstdint>
#include <string>

// Failures inside the platform layer are reported the way the rest of the program expects
// them: as Win32 error codes in a per-thread last error.
namespace platform {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
inline constexpr ErrorCode kErrorInvalidFunction = 1;
inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorTooManyOpenFiles = 4;
inline constexpr ErrorCode kErrorAccessDenied = 5;
inline constexpr ErrorCode kErrorInvalidHandle = 6;
inline constexpr ErrorCode kErrorNotEnoughMemory = 8;
inline constexpr ErrorCode kErrorInvalidDrive = 15;
inline constexpr ErrorCode kErrorNotSameDevice = 17;
inline constexpr ErrorCode kErrorNoMoreFiles = 18;
inline constexpr ErrorCode kErrorWriteFault = 29;
inline constexpr ErrorCode kErrorReadFault = 30;
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorLockViolation = 33;
inline constexpr ErrorCode kErrorHandleEof = 38;
inline constexpr ErrorCode kErrorNotSupported = 50;
inline constexpr ErrorCode kErrorFileExists = 80;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorBrokenPipe = 109;
inline constexpr ErrorCode kErrorDiskFull = 112;
inline constexpr ErrorCode kErrorInsufficientBuffer = 122;
inline constexpr ErrorCode kErrorInvalidName = 123;
inline constexpr ErrorCode kErrorDirNotEmpty = 145;
inline constexpr ErrorCode kErrorBadPathname = 161;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
inline constexpr ErrorCode kErrorFilenameExcedRange = 206;
inline constexpr ErrorCode kErrorWaitTimeout = 258;
inline constexpr ErrorCode kErrorNoMoreItems = 259;
inline constexpr ErrorCode kErrorInvalidWindowHandle = 1400;
inline constexpr ErrorCode kErrorTimeout = 1460;
// A symbolic link where the program creates or writes a file of its own.
inline constexpr ErrorCode kErrorCantResolveFilename = 1921;

ErrorCode GetLastError();
void SetLastError(ErrorCode code);

// Maps an errno value. `hostPath`, when given, is the path the failed call named: a missing
// entry is then "path not found" (3) rather than "file not found" (2) when its parent
// directory is missing too, as Windows tells the two apart.
ErrorCode ErrorFromErrno(int errnoValue, const std::string* hostPath = nullptr);

// Sets the last error from the current errno and returns it.
ErrorCode SetLastErrorFromErrno(const std::string* hostPath = nullptr);

}  // namespace platform
