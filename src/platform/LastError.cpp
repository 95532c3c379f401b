/*
 * Keeps a per-thread last error in Win32 codes and turns errno values into those codes, using the
 * failed path to tell a missing file from a missing directory. SetLastErrorFromErrno reads errno
 * at once, so it must be called before anything else can change errno.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <filesystem>

namespace platform {

namespace {
// Each thread starts at success, and no thread sees another thread's code.
thread_local ErrorCode tLastError = kErrorSuccess;

bool ParentDirectoryExists(const std::string& hostPath)
{
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(hostPath).parent_path();
    // A bare name such as "a.txt" has an empty parent and counts as present; an error while
    // checking counts as absent.
    return parent.empty() || std::filesystem::is_directory(parent, ignored);
}
}  // namespace

ErrorCode GetLastError()
{
    return tLastError;
}

void SetLastError(ErrorCode code)
{
    tLastError = code;
}

ErrorCode ErrorFromErrno(int errnoValue, const std::string* hostPath)
{
    switch (errnoValue) {
    case 0:
        return kErrorSuccess;
    case ENOENT:
        // For "/data/x/a.txt", a missing /data/x gives 3, and an existing /data/x gives 2.
        if (hostPath != nullptr && !ParentDirectoryExists(*hostPath)) {
            return kErrorPathNotFound;
        }
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return kErrorAccessDenied;
    case EEXIST:
        return kErrorAlreadyExists;
    case ENOTEMPTY:
        return kErrorDirNotEmpty;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kErrorDiskFull;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EBADF:
        return kErrorInvalidHandle;
    case EINVAL:
        return kErrorInvalidParameter;
    case ENAMETOOLONG:
        return kErrorFilenameExcedRange;
    case EBUSY:
        return kErrorSharingViolation;
    case ELOOP:
        return kErrorCantResolveFilename;
    case EPIPE:
        return kErrorBrokenPipe;
    case ETIMEDOUT:
        return kErrorTimeout;
    case EIO:
        return kErrorWriteFault;
    case ENOSYS:
    case EOPNOTSUPP:
        return kErrorNotSupported;
    // Any errno value not listed above becomes 1.
    default:
        return kErrorInvalidFunction;
    }
}

ErrorCode SetLastErrorFromErrno(const std::string* hostPath)
{
    const ErrorCode code = ErrorFromErrno(errno, hostPath);
    SetLastError(code);
    return code;
}

}  // namespace platform
