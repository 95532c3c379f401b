#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/BaseStream.h"
#include "core/FileEx.h"
#include "peer/ArrivalDigests.h"

// The body sink of one download peer's range request: writes the received bytes straight into
// the task's data file, from the offset given to Open on. Several sinks are open on one data
// file at once, each on its own block, so the file is opened shared for reading and writing.
//
// The peer opens it on the main thread and hands it to its curl request, which owns it from then
// on; Write runs on the curl worker thread, one thread at a time. Every write reaches the
// operating system before Write returns (no buffering here), so the progress the transport
// reports afterwards never counts bytes a process crash could lose. With digests given, every
// written chunk goes on to them, so the file is hashed while its bytes are still in memory.
class CTVDownloadFileIO : public OBaseStream {
public:
    // Open an existing file (the task made it and holds it: a sink never makes a file of its
    // own at the name), read and write, shared for read and write, not inherited.
    static constexpr std::uint32_t kOpenFlags = 0x80C2;
    // Write on a sink without an open file.
    static constexpr std::int32_t kNotOpen = 2001;

    CTVDownloadFileIO() = default;
    ~CTVDownloadFileIO() override = default;

    // Failure leaves kind 1 and the Win32 code in LastErrorKind/LastError.
    bool Open(const std::wstring& path, std::uint64_t offset, std::shared_ptr<ArrivalDigests> digests = nullptr);
    std::int32_t Write(const void* data, std::uint32_t count) override;
    void Close() override;
    void Finish() override {}

    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    CFileEx file_;
    std::int64_t position_ = 0;
    std::shared_ptr<ArrivalDigests> digests_;
};
