/*
 * Drives one download from start to exit code. Run maps the output to a system path, loads the
 * block list and moves aside a full-size output with wrong digests. It then starts the dispatcher,
 * the optional report transport and the engine, registers the static callbacks with `this` as
 * their user data, and pumps messages until OnCompleted or Interrupt posts a quit. Callbacks and
 * signals only record state and print; Verdict turns that state into the exit code after teardown.
 */
#include "FetchSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/DownloadEngine.h"
#include "engine/DownloadLog.h"
#include "engine/DownloadTask.h"
#include "engine/DownloadTaskQueue.h"
#include "engine/TaskLog.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "platform/LastError.h"
#include "platform/MessageLoop.h"
#include "platform/Messages.h"
#include "platform/PathMapping.h"
#include "platform/TerminationSignals.h"
#include "platform/Timers.h"
#include "text/StringUtils.h"
#include "thread/MainThreadDispatcher.h"
#include "util/CommonUtils.h"

namespace fetch {
namespace {

// The period of both the HTTP timer and each wait tick while the report uploads.
constexpr std::uint32_t kHttpTimerMs = 500;

// Why a source was given up, in words a person at the terminal can act on.
std::string SourceFailureText(std::int32_t et, std::int32_t ec)
{
    if (et == kResultHttp && ec == kHttpRangeIgnored) {
        return "the server ignores byte ranges (it answered a range request with the whole file)";
    }
    if (et == kResultHttp) {
        return "HTTP status " + std::to_string(ec);
    }
    if (et == kResultUser && ec == kUserWrongLength) {
        return "its answer does not fit the byte range asked for";
    }
    if (et == kResultUser && ec == kUserIdleTimeout) {
        return "it sent nothing for too long";
    }
    if (et == kResultCurl) {
        return "transfer error " + std::to_string(ec) + " (curl)";
    }
    // Any other pair is shown as its raw numbers.
    return "error (" + std::to_string(et) + ", " + std::to_string(ec) + ")";
}
// With 500 ms ticks, the report upload is waited for at most 15 s.
constexpr int kReportUploadWaitTicks = 30;

// Retry checks every tick, idle checks every second tick, as the application's HTTP timer does.
void HttpTimerProc(platform::HWND, platform::UINT, platform::UINT_PTR, std::uint32_t)
{
    // Starts false, so the first tick flips it to true. Timeouts are checked on ticks 1, 3, 5 and
    // so on, once a second.
    static bool everySecondTick = false;
    everySecondTick = !everySecondTick;
    for (CHttpMgr* mgr : {DownloadHttpMgr(), CommandHttpMgr()}) {
        if (mgr == nullptr) {
            continue;
        }
        mgr->CheckRetries();
        if (everySecondTick) {
            mgr->CheckTimeouts();
        }
    }
}

// Pumps messages on this thread until GetMessage stops returning a positive value. The quit posted
// by OnCompleted, Interrupt or a wait timer ends it.
void RunMessagesUntilQuit()
{
    platform::MSG message{};
    while (platform::GetMessage(message, nullptr, 0, 0) > 0) {
        platform::DispatchMessage(message);
    }
}

}  // namespace

void FetchSession::ReportSources()
{
    // The task may already be gone or have no log; then there is nothing to report.
    const CDownloadTask* task = CDownloadTaskQueue::Instance()->FindTask(systemPath_);
    if (task == nullptr || !task->Log()) {
        return;
    }
    const auto& failures = task->Log()->SourceFailures();
    // reportedFailures_ carries the index between calls, so each failure in the growing list is
    // printed once.
    for (; reportedFailures_ < failures.size(); ++reportedFailures_) {
        const TaskLog::SourceFailure& failure = failures[reportedFailures_];
        // A source dropped for wrong bytes is said below, with its count.
        if (failure.et == kResultUser && failure.ec == CDownloadTask::kCodeBadBlock) {
            continue;
        }
        std::fprintf(stderr, "vnmini-fetch: source %s failed: %s\n", WideToUtf8(failure.sourceName).c_str(),
                     SourceFailureText(failure.et, failure.ec).c_str());
    }
    for (const auto& [source, count] : task->Log()->SourceBadBlockCounts()) {
        // A source seen for the first time reads 0 here, so any nonzero count is printed. A count
        // that has not changed since the last call is not repeated.
        std::int64_t& reported = reportedBadBlocks_[source];
        if (count == reported) {
            continue;
        }
        std::fprintf(stderr, "vnmini-fetch: source %s sent a block with wrong bytes (%lld so far): dropped\n",
                     WideToUtf8(source).c_str(), static_cast<long long>(count));
        reported = count;
    }
}

bool FetchSession::LoadBlockList()
{
    if (options_.blocksPath.empty()) {
        return true;
    }
    std::ifstream file(options_.blocksPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The stream is checked after reading, so a file that could not be opened is refused here.
    if (!file) {
        std::fprintf(stderr, "vnmini-fetch: cannot read the block list %s\n", options_.blocksPath.c_str());
        return false;
    }
    std::wstring problem;
    // Parse checks the list against the expected size and puts the reason in `problem` on failure.
    auto list = BlockList::Parse(text, "", options_.size, problem);
    if (!list) {
        std::fprintf(stderr, "vnmini-fetch: %s: %s\n", options_.blocksPath.c_str(), WideToUtf8(problem).c_str());
        return false;
    }
    blockList_ = std::make_shared<const BlockList>(std::move(*list));
    return true;
}

void FetchSession::OnProgress(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded,
                              std::uint32_t speed)
{
    // userData is the session pointer that Run passed to DAAddDownloadTask.
    auto* self = reinterpret_cast<FetchSession*>(userData);
    self->ReportSources();
    const CDownloadTask* task = CDownloadTaskQueue::Instance()->FindTask(self->systemPath_);
    const auto sources = task != nullptr ? task->Peers().size() : 0;
    // An integer percent: 512 of 2048 bytes gives 25, and a total of 0 shows 0%.
    const int percent = total > 0 ? static_cast<int>(downloaded * 100 / total) : 0;
    std::fprintf(stderr, "%lld/%lld bytes (%d%%)  %s/s  sources %zu\n", static_cast<long long>(downloaded),
                 static_cast<long long>(total), percent,
                 WideToUtf8(CommonUtils::FormatSize(speed, true)).c_str(), sources);
}

void FetchSession::OnCompleted(std::uintptr_t userData, std::int32_t et, std::int32_t ec)
{
    auto* self = reinterpret_cast<FetchSession*>(userData);
    // Pending failures are printed before the loop ends, so none are lost between the last
    // progress line and the verdict.
    self->ReportSources();
    self->completed_ = true;
    self->et_ = et;
    self->ec_ = ec;
    platform::PostQuitMessage(0);
}

void FetchSession::OnDigests(std::uintptr_t userData, const FileDigests& digests)
{
    reinterpret_cast<FetchSession*>(userData)->digests_ = digests;
}

std::string FetchSession::Mismatch(const FileDigests& actual) const
{
    std::string text;
    // The expected digests are lowercase, as ParseOptions made them.
    if (actual.md5 != options_.md5) {
        text = "MD5 " + actual.md5 + ", expected " + options_.md5;
    }
    if (!options_.sha256.empty() && actual.sha256 != options_.sha256) {
        // Both mismatches together read "MD5 a, expected b; SHA-256 c, expected d".
        text += (text.empty() ? "" : "; ") + std::string("SHA-256 ") + actual.sha256 + ", expected " + options_.sha256;
    }
    return text;
}

void FetchSession::Interrupt()
{
    // A second signal, or one after completion, changes nothing, so the engine's result is kept.
    if (completed_ || interrupted_) {
        return;
    }
    interrupted_ = true;
    DACancelDownloadFile(Utf8ToWide(options_.url).c_str(), systemPath_.c_str());
    platform::PostQuitMessage(0);
}

void FetchSession::WaitForReportUpload()
{
    // Each tick arms a 500 ms timer that posts a quit, then pumps messages, so the HTTP timer's
    // retry and idle checks keep running. The loop stops early once the upload is done.
    for (int tick = 0; tick < kReportUploadWaitTicks && DownloadLog::GetInstance()->IsUploading(); ++tick) {
        const auto timer = platform::SetTimer(nullptr, 0, kHttpTimerMs, [](platform::HWND, platform::UINT,
                                                                          platform::UINT_PTR, std::uint32_t) {
            platform::PostQuitMessage(0);
        });
        RunMessagesUntilQuit();
        platform::KillTimer(nullptr, timer);
    }
}

int FetchSession::Verdict(const std::string& hostPath) const
{
    // An interrupted run returns before printing et/ec, because the download did not end.
    if (interrupted_) {
        return kExitInterrupted;
    }
    std::printf("et=%d ec=%d\n", et_, ec_);
    std::fflush(stdout);
    // For a data-file fault, ec_ holds a platform error code, which ExplainFileFault turns into
    // words.
    if (et_ == CDownloadTask::kTypeDataFile) {
        ExplainFileFault(hostPath);
        return kExitFileFault;
    }
    if (et_ == CDownloadTask::kTypeFailed && ec_ == CDownloadTask::kCodeNoSource) {
        std::fprintf(stderr, "vnmini-fetch: no source is left to download from\n");
    }
    // Any other nonzero pair is a failed download.
    if (et_ != 0 || ec_ != 0) {
        return kExitFailed;
    }
    // A file found complete, or one the engine could not read back, is hashed here.
    const std::optional<FileDigests> actual = digests_ ? digests_ : FileDigests::Of(systemPath_);
    // A file that cannot be read cannot be shown to match, so it counts as a wrong digest.
    if (!actual) {
        std::fprintf(stderr, "vnmini-fetch: %s cannot be read to check it\n", hostPath.c_str());
        return kExitWrongDigest;
    }
    const std::string mismatch = Mismatch(*actual);
    if (!mismatch.empty()) {
        std::fprintf(stderr, "vnmini-fetch: %s\n", mismatch.c_str());
        return kExitWrongDigest;
    }
    return kExitDone;
}

void FetchSession::ExplainFileFault(const std::string& hostPath) const
{
    const std::string data = hostPath + ".tvdt";
    switch (static_cast<platform::ErrorCode>(ec_)) {
    case platform::kErrorDiskFull:
        std::fprintf(stderr, "vnmini-fetch: disk full: %lld bytes are needed for %s; the partial download was removed\n",
                     static_cast<long long>(options_.size), data.c_str());
        return;
    case platform::kErrorAccessDenied:
        std::fprintf(stderr, "vnmini-fetch: access denied: %s cannot be written\n", data.c_str());
        return;
    case platform::kErrorCantResolveFilename:
        std::fprintf(stderr, "vnmini-fetch: %s or its .tvmt file is a symbolic link: refused\n", data.c_str());
        return;
    case platform::kErrorLockViolation:
        std::fprintf(stderr, "vnmini-fetch: another download is writing %s\n", data.c_str());
        return;
    default:
        std::fprintf(stderr, "vnmini-fetch: %s cannot be used or written (error %d)\n", data.c_str(), ec_);
    }
}

bool FetchSession::SetAsideWrongOutput(const std::string& hostPath) const
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(hostPath, error);
    // symlink_status does not follow links, so a link at OUTPUT is not a regular file and is left
    // alone. So is a missing file or one of another size. A size that cannot be read comes back as
    // the largest uintmax_t, which never equals the expected size.
    if (error || !std::filesystem::is_regular_file(status) ||
        std::filesystem::file_size(hostPath, error) != static_cast<std::uintmax_t>(options_.size)) {
        return true;
    }
    const auto actual = FileDigests::Of(systemPath_);
    // An unreadable file, or one whose digests match, stays in place.
    if (!actual || Mismatch(*actual).empty()) {
        return true;
    }
    const std::string mismatch = Mismatch(*actual);
    const std::string aside = hostPath + ".bad";
    std::filesystem::rename(hostPath, aside, error);
    if (error) {
        std::fprintf(stderr, "vnmini-fetch: %s has the expected size but %s and cannot be moved aside: %s\n",
                     hostPath.c_str(), mismatch.c_str(), error.message().c_str());
        // Run turns this into exit code 2.
        return false;
    }
    std::fprintf(stderr, "vnmini-fetch: %s has the expected size but %s: moved to %s, downloading again\n",
                 hostPath.c_str(), mismatch.c_str(), aside.c_str());
    return true;
}

int FetchSession::Run()
{
    // Installed first, so that a signal at any later point cancels through Interrupt.
    platform::TerminationSignals signals([this](int) { Interrupt(); });
    const std::string hostPath = std::filesystem::absolute(options_.output).lexically_normal().string();
    systemPath_ = platform::ToSystemPath(hostPath);
    // An empty system path means no mapped drive holds OUTPUT.
    if (systemPath_.empty()) {
        std::fprintf(stderr, "vnmini-fetch: no drive holds %s (see VNMINI_DRIVES)\n", hostPath.c_str());
        return kExitUsage;
    }
    if (!LoadBlockList()) {
        return kExitUsage;
    }
    if (!SetAsideWrongOutput(hostPath)) {
        return kExitFailed;
    }
    InitMainThreadDispatcher();
    const bool reporting = !options_.logUrl.empty();
    if (reporting) {
        InitCommandTransport();
        DownloadLog::GetInstance()->Init(L"vnmini-fetch", Utf8ToWide(options_.logUrl), L"1.0");
    }
    DAInit();
    // The callbacks are set before the task is added, because completion can already be reported
    // inside DAAddDownloadTask.
    DASetDownloadCallbacks(&FetchSession::OnProgress, &FetchSession::OnCompleted);
    DASetDigestsCallback(&FetchSession::OnDigests);
    const auto httpTimer = platform::SetTimer(nullptr, 0, kHttpTimerMs, HttpTimerProc);
    DAAddDownloadTask(Utf8ToWide(options_.url).c_str(), Utf8ToWide(options_.ips).c_str(),
                      Utf8ToWide(options_.cdnHost).c_str(), options_.cdnMinSpeed, systemPath_.c_str(),
                      Utf8ToWide(options_.md5).c_str(), options_.size, options_.info.c_str(),
                      reinterpret_cast<std::uintptr_t>(this), blockList_);
    // If the task completed inside DAAddDownloadTask, the loop is skipped.
    if (!completed_) {
        RunMessagesUntilQuit();
    }
    if (reporting) {
        WaitForReportUpload();
    }
    // Teardown runs in reverse of setup: timer, engine, report log and transport, then the
    // dispatcher.
    platform::KillTimer(nullptr, httpTimer);
    DAUninit();
    if (reporting) {
        DownloadLog::GetInstance()->Uninit();
        ShutdownCommandTransport();
    }
    ShutdownMainThreadDispatcher();
    // Verdict reads the recorded state only after everything is shut down.
    return Verdict(hostPath);
}

}  // namespace fetch
