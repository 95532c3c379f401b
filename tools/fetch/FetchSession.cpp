#include "FetchSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/DownloadEngine.h"
#include "engine/DownloadLog.h"
#include "engine/DownloadTaskQueue.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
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

constexpr std::uint32_t kHttpTimerMs = 500;
constexpr std::uint32_t kMd5TimerMs = 20;
constexpr int kReportUploadWaitTicks = 30;

// Retry checks every tick, idle checks every second tick, as the application's HTTP timer does.
void HttpTimerProc(platform::HWND, platform::UINT, platform::UINT_PTR, std::uint32_t)
{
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

void RunMessagesUntilQuit()
{
    platform::MSG message{};
    while (platform::GetMessage(message, nullptr, 0, 0) > 0) {
        platform::DispatchMessage(message);
    }
}

}  // namespace

void FetchSession::AdvanceMd5() const
{
    const CDownloadTask* task = CDownloadTaskQueue::Instance()->FindTask(systemPath_);
    if (task == nullptr || !task->IsRunning()) {
        return;
    }
    std::int64_t frontier = task->FileSize();
    for (const ByteRange& gap : task->GapList().Ranges()) {
        frontier = std::min(frontier, gap.start);
    }
    md5_->Advance(frontier);
}

void FetchSession::OnProgress(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded,
                              std::uint32_t speed)
{
    const auto* self = reinterpret_cast<const FetchSession*>(userData);
    const CDownloadTask* task = CDownloadTaskQueue::Instance()->FindTask(self->systemPath_);
    const auto sources = task != nullptr ? task->Peers().size() : 0;
    const int percent = total > 0 ? static_cast<int>(downloaded * 100 / total) : 0;
    std::fprintf(stderr, "%lld/%lld bytes (%d%%)  %s/s  sources %zu\n", static_cast<long long>(downloaded),
                 static_cast<long long>(total), percent,
                 WideToUtf8(CommonUtils::FormatSize(speed, true)).c_str(), sources);
}

void FetchSession::OnCompleted(std::uintptr_t userData, std::int32_t et, std::int32_t ec)
{
    auto* self = reinterpret_cast<FetchSession*>(userData);
    self->completed_ = true;
    self->et_ = et;
    self->ec_ = ec;
    platform::PostQuitMessage(0);
}

void FetchSession::Interrupt()
{
    if (completed_ || interrupted_) {
        return;
    }
    interrupted_ = true;
    DACancelDownloadFile(Utf8ToWide(options_.url).c_str(), systemPath_.c_str());
    platform::PostQuitMessage(0);
}

void FetchSession::WaitForReportUpload()
{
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
    if (interrupted_) {
        return kExitInterrupted;
    }
    std::printf("et=%d ec=%d\n", et_, ec_);
    std::fflush(stdout);
    if (et_ != 0 || ec_ != 0) {
        return kExitFailed;
    }
    const std::string actual = md5_->Finish(hostPath);
    if (actual != options_.md5) {
        std::fprintf(stderr, "vnmini-fetch: MD5 %s, expected %s\n", actual.c_str(), options_.md5.c_str());
        return kExitWrongMd5;
    }
    return kExitDone;
}

int FetchSession::Run()
{
    platform::TerminationSignals signals([this](int) { Interrupt(); });
    const std::string hostPath = std::filesystem::absolute(options_.output).lexically_normal().string();
    systemPath_ = platform::ToSystemPath(hostPath);
    if (systemPath_.empty()) {
        std::fprintf(stderr, "vnmini-fetch: no drive holds %s (see VNMINI_DRIVES)\n", hostPath.c_str());
        return kExitUsage;
    }
    InitMainThreadDispatcher();
    const bool reporting = !options_.logUrl.empty();
    if (reporting) {
        InitCommandTransport();
        DownloadLog::GetInstance()->Init(L"vnmini-fetch", Utf8ToWide(options_.logUrl), L"1.0");
    }
    DAInit();
    DASetDownloadCallbacks(&FetchSession::OnProgress, &FetchSession::OnCompleted);
    const auto httpTimer = platform::SetTimer(nullptr, 0, kHttpTimerMs, HttpTimerProc);
    // Hashing the part already final while the rest downloads keeps the check off the end.
    md5_ = std::make_unique<FollowingMd5>(hostPath + ".tvdt");
    const auto md5Timer = platform::SetTimer(nullptr, 0, kMd5TimerMs, nullptr);
    DAAddDownloadTask(Utf8ToWide(options_.url).c_str(), Utf8ToWide(options_.ips).c_str(),
                      Utf8ToWide(options_.cdnHost).c_str(), options_.cdnMinSpeed, systemPath_.c_str(),
                      Utf8ToWide(options_.md5).c_str(), options_.size, options_.info.c_str(),
                      reinterpret_cast<std::uintptr_t>(this));
    if (!completed_) {
        platform::MSG message{};
        while (platform::GetMessage(message, nullptr, 0, 0) > 0) {
            if (message.message == platform::WM_TIMER && message.wParam == md5Timer) {
                AdvanceMd5();
                continue;
            }
            platform::DispatchMessage(message);
        }
    }
    if (reporting) {
        WaitForReportUpload();
    }
    platform::KillTimer(nullptr, httpTimer);
    platform::KillTimer(nullptr, md5Timer);
    DAUninit();
    if (reporting) {
        DownloadLog::GetInstance()->Uninit();
        ShutdownCommandTransport();
    }
    ShutdownMainThreadDispatcher();
    return Verdict(hostPath);
}

}  // namespace fetch
