/*
 * Writes one range of a download into an existing file from a start offset, counting the position
 * itself so each chunk can be passed to the shared digests with the offset it landed at. Open must
 * succeed before Write; Close drops the file and digests and clears the last error.
 */
#include "peer/TVDownloadFileIO.h"

#include "logger/Log.h"

bool CTVDownloadFileIO::Open(const std::wstring& path, std::uint64_t offset, std::shared_ptr<ArrivalDigests> digests)
{
    // Reopening first closes any previous file and digests.
    Close();
    path_ = path;
    position_ = static_cast<std::int64_t>(offset);
    digests_ = std::move(digests);
    CFileExException error;
    if (!file_.Open(path_, kOpenFlags, &error)) {
        VN_ERRO(L"[CDownloadFileIO]打开错误 %d:%d %s", 1, error.Code(), path_.c_str());
        SetLastError(error.Code(), 1);
        return false;
    }
    if (offset == 0) {
        return true;
    }
    try {
        file_.Seek(static_cast<std::int64_t>(offset), CFileEx::kFromBegin);
    } catch (const CFileExException& exception) {
        VN_ERRO(L"CDownloadFileIO::open %s %d:%d", path_.c_str(), 1, exception.Code());
        SetLastError(exception.Code(), 1);
        return false;
    }
    return true;
}

std::int32_t CTVDownloadFileIO::Write(const void* data, std::uint32_t count)
{
    if (!file_.IsOpen()) {
        SetLastError(kNotOpen, 3);
        return -1;
    }
    try {
        file_.Write(data, count);
    } catch (const CFileExException& exception) {
        VN_ERRO(L"[CDownloadFileIO]打开错误 %d:%d", 1, exception.Code());
        SetLastError(exception.Code(), 1);
        return -1;
    }
    // Digests get a chunk only after its write succeeded, before position_ moves past it.
    if (digests_) {
        digests_->Arrived(position_, static_cast<const char*>(data), count);
    }
    position_ += count;
    return static_cast<std::int32_t>(count);
}

void CTVDownloadFileIO::Close()
{
    if (file_.IsOpen()) {
        file_.Close();
    }
    digests_.reset();
    SetLastError(0, 0);
}
