#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "FetchOptions.h"
#include "util/BlockList.h"
#include "util/FileDigests.h"

namespace fetch {

// Exit codes of the program.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitFailed = 2;
// The MD5, or the SHA-256 when one was given, differs.
inline constexpr int kExitWrongDigest = 3;
// The data file cannot be used or written: disk full, access denied, a symbolic link, or
// another download holds it. The reason goes to stderr.
inline constexpr int kExitFileFault = 4;
inline constexpr int kExitInterrupted = 130;

// One download through the engine on this thread's message loop: the engine's timer, the
// transports' 500 ms retry and idle checks, a progress line on stderr each second, and SIGINT
// or SIGTERM cancelling the task (its meta file saved). Run it on the main thread before any
// other thread has started.
class FetchSession {
public:
    explicit FetchSession(Options options) : options_(std::move(options)) {}

    // Returns the exit code; prints "et=<n> ec=<n>" on stdout when the download ended.
    int Run();

private:
    static void OnProgress(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded, std::uint32_t speed);
    static void OnCompleted(std::uintptr_t userData, std::int32_t et, std::int32_t ec);
    static void OnDigests(std::uintptr_t userData, const FileDigests& digests);
    void Interrupt();
    void WaitForReportUpload();
    int Verdict(const std::string& hostPath) const;
    // The digests that differ from the expected ones, in words; empty when all match.
    std::string Mismatch(const FileDigests& actual) const;
    // An OUTPUT of the expected size whose digests differ would pass for a finished download
    // forever: it goes to OUTPUT.bad. False when it cannot be moved.
    bool SetAsideWrongOutput(const std::string& hostPath) const;
    void ExplainFileFault(const std::string& hostPath) const;

    // The list --blocks names, read and checked against the size; false with the reason on stderr.
    bool LoadBlockList();
    // Says on stderr which sources failed, and which were dropped for wrong bytes, since the
    // last call.
    void ReportSources();

    Options options_;
    std::shared_ptr<const BlockList> blockList_;
    std::map<std::wstring, std::int64_t> reportedBadBlocks_;
    std::size_t reportedFailures_ = 0;
    std::wstring systemPath_;
    // Computed by the engine while the file downloaded.
    std::optional<FileDigests> digests_;
    bool completed_ = false;
    bool interrupted_ = false;
    std::int32_t et_ = 0;
    std::int32_t ec_ = 0;
};

}  // namespace fetch
