#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/ExceptionImpl.h"
#include "platform/File.h"

// A file whose failures become CFileExException with the Win32 error code. Open reports
// failure through its result; every other failing operation throws. Not shared between
// threads.
class CFileEx {
public:
    // Open flags: the access is `flags & kAccessMask`, the share mode `flags & kShareMask`.
    static constexpr std::uint32_t kAccessMask = 0x3;
    static constexpr std::uint32_t kRead = 0x0;
    static constexpr std::uint32_t kWrite = 0x1;
    static constexpr std::uint32_t kReadWrite = 0x2;
    static constexpr std::uint32_t kNoAccess = 0x3;
    static constexpr std::uint32_t kShareMask = 0x70;
    static constexpr std::uint32_t kShareDenyNone = 0x40;
    static constexpr std::uint32_t kShareDenyRead = 0x30;
    static constexpr std::uint32_t kShareDenyWrite = 0x20;
    static constexpr std::uint32_t kNoInherit = 0x80;
    static constexpr std::uint32_t kCreate = 0x1000;
    static constexpr std::uint32_t kKeepContent = 0x2000;

    static constexpr std::int32_t kFromBegin = 0;
    static constexpr std::int32_t kFromCurrent = 1;
    static constexpr std::int32_t kFromEnd = 2;

    CFileEx() = default;
    CFileEx(const CFileEx&) = delete;
    CFileEx& operator=(const CFileEx&) = delete;
    // Closes an open file; a failure to close is swallowed.
    virtual ~CFileEx();

    virtual std::uint64_t GetPosition();
    // Never throws: on failure `error` (when given) receives the code and
    // "INVALID_HANDLE_VALUE", and no file is open. A file already open is closed first.
    virtual bool Open(const std::wstring& path, std::uint32_t flags, CFileExException* error);
    virtual std::uint64_t Seek(std::int64_t offset, std::int32_t origin);
    // Leaves the position at `length`.
    virtual void SetLength(std::uint64_t length);
    // Leaves the position at the end of the file.
    virtual std::uint64_t GetLength();
    // Fewer bytes than `count` only at the end of the file.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count);
    // Throws with the path as message; a short write with code -12.
    virtual void Write(const void* buffer, std::uint32_t count);
    // Closes without ever throwing, for error paths.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    const std::wstring& Path() const { return path_; }

private:
    // Every failure reports this one place as its source location.
    static CFileExException Failure(std::int32_t code, std::wstring message)
    {
        return CFileExException(code, std::move(message), __FILE__, __LINE__);
    }
    [[noreturn]] static void ThrowLastError(std::wstring message = {});

    platform::File file_;
    std::wstring path_;
};
