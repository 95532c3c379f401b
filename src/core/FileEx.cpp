/*
 * Wraps platform::File so that a failed call becomes a CFileExException carrying the platform's
 * last error code. Open turns the flag word into a platform open mode through the three mapping
 * helpers below. GetPosition, SetLength and GetLength are all built on Seek, so they share its
 * error handling. path_ is set only by a successful Open and is cleared by Abort and Close.
 */
#include "core/FileEx.h"

#include "platform/LastError.h"

namespace {

platform::FileAccess AccessOf(std::uint32_t flags)
{
    // kRead is 0, so a flag word with no access bits opens for reading; kNoAccess (3) maps to no
    // access.
    switch (flags & CFileEx::kAccessMask) {
    case CFileEx::kRead:
        return platform::FileAccess::Read;
    case CFileEx::kWrite:
        return platform::FileAccess::Write;
    case CFileEx::kReadWrite:
        return platform::FileAccess::ReadWrite;
    default:
        return platform::FileAccess::None;
    }
}

platform::FileShare ShareOf(std::uint32_t flags)
{
    // Deny-write shares reading and deny-read shares writing; share bits matching none of the
    // three cases, including none at all, give no sharing.
    switch (flags & CFileEx::kShareMask) {
    case CFileEx::kShareDenyWrite:
        return platform::FileShare::Read;
    case CFileEx::kShareDenyRead:
        return platform::FileShare::Write;
    case CFileEx::kShareDenyNone:
        return platform::FileShare::ReadWrite;
    default:
        return platform::FileShare::None;
    }
}

platform::FileCreation CreationOf(std::uint32_t flags)
{
    // Without kCreate the file must exist; with it a missing file is created, and kKeepContent
    // chooses whether an existing file keeps its bytes (OpenAlways) or is emptied (CreateAlways).
    if ((flags & CFileEx::kCreate) == 0) {
        return platform::FileCreation::OpenExisting;
    }
    return (flags & CFileEx::kKeepContent) != 0 ? platform::FileCreation::OpenAlways
                                                : platform::FileCreation::CreateAlways;
}

std::int32_t LastErrorCode()
{
    return static_cast<std::int32_t>(platform::GetLastError());
}

}  // namespace

CFileEx::~CFileEx()
{
    Abort();
}

void CFileEx::ThrowLastError(std::wstring message)
{
    throw Failure(LastErrorCode(), std::move(message));
}

std::uint64_t CFileEx::GetPosition()
{
    // A zero move from the current position returns the position without changing it.
    return Seek(0, kFromCurrent);
}

bool CFileEx::Open(const std::wstring& path, std::uint32_t flags, CFileExException* error)
{
    // Closing first means a failed open leaves no file open and an empty path.
    Abort();
    platform::FileOpenMode mode;
    mode.access = AccessOf(flags);
    mode.share = ShareOf(flags);
    mode.creation = CreationOf(flags);
    mode.inheritable = (flags & kNoInherit) == 0;
    if (!file_.Open(path, mode)) {
        if (error != nullptr) {
            *error = Failure(LastErrorCode(), L"INVALID_HANDLE_VALUE");
        }
        return false;
    }
    path_ = path;
    return true;
}

std::uint64_t CFileEx::Seek(std::int64_t offset, std::int32_t origin)
{
    platform::SeekOrigin from = platform::SeekOrigin::Begin;
    switch (origin) {
    case kFromBegin:
        break;
    case kFromCurrent:
        from = platform::SeekOrigin::Current;
        break;
    case kFromEnd:
        from = platform::SeekOrigin::End;
        break;
    default:
        // An unknown origin fails with the invalid-parameter code and an empty message before the
        // file is touched.
        throw Failure(static_cast<std::int32_t>(platform::kErrorInvalidParameter), {});
    }
    std::uint64_t position = 0;
    if (!file_.Seek(offset, from, position)) {
        ThrowLastError();
    }
    return position;
}

void CFileEx::SetLength(std::uint64_t length)
{
    // Seeking to `length` first makes SetEndOfFile cut or extend the file at that point.
    Seek(static_cast<std::int64_t>(length), kFromBegin);
    if (!file_.SetEndOfFile()) {
        ThrowLastError();
    }
}

std::uint64_t CFileEx::GetLength()
{
    return Seek(0, kFromEnd);
}

std::uint32_t CFileEx::Read(void* buffer, std::uint32_t count)
{
    if (count == 0) {
        return 0;
    }
    std::size_t bytesRead = 0;
    if (!file_.Read(buffer, count, bytesRead)) {
        ThrowLastError();
    }
    return static_cast<std::uint32_t>(bytesRead);
}

void CFileEx::Write(const void* buffer, std::uint32_t count)
{
    if (count == 0) {
        return;
    }
    std::size_t bytesWritten = 0;
    if (!file_.Write(buffer, count, bytesWritten)) {
        ThrowLastError(path_);
    }
    // A write the platform reports as done but that took fewer bytes still fails, with
    // kShortWrite.
    if (bytesWritten < count) {
        throw Failure(CFileExException::kShortWrite, path_);
    }
}

void CFileEx::Abort()
{
    // The close result is ignored, which lets the destructor and Open call this without throwing.
    file_.Close();
    path_.clear();
}

void CFileEx::Flush()
{
    if (!IsOpen()) {
        return;
    }
    if (!file_.Flush()) {
        ThrowLastError();
    }
}

void CFileEx::Close()
{
    const bool closed = file_.Close();
    // The path is cleared before a failed close throws, so the object holds no path afterwards
    // either way.
    path_.clear();
    if (!closed) {
        ThrowLastError();
    }
}
