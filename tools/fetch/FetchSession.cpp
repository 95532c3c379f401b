#include "FetchSession.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/DownloadEngine.h"
#include "engine/DownloadLog.h"
#include "engine/DownloadTaskQueue.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "platform/MessageLoop.h"
#include "platform/PathMapping.h"
#include "platform/TerminationSignals.h"
#include "platform/Timers.h"
#include "text/StringUtils.h"
#include "thread/MainThreadDispatcher.h"
#include "util/CommonUtils.h"

namespace fetch {
namespace {

constexpr std::uint32_t kHttpTimerMs = 500;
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

std::string FileMd5(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
    std::vector<char> buffer(1 << 16);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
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
    const std::string actual = FileMd5(hostPath);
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
    DAAddDownloadTask(Utf8ToWide(options_.url).c_str(), Utf8ToWide(options_.ips).c_str(),
                      Utf8ToWide(options_.cdnHost).c_str(), options_.cdnMinSpeed, systemPath_.c_str(),
                      Utf8ToWide(options_.md5).c_str(), options_.size, options_.info.c_str(),
                      reinterpret_cast<std::uintptr_t>(this));
    if (!completed_) {
        RunMessagesUntilQuit();
    }
    if (reporting) {
        WaitForReportUpload();
    }
    platform::KillTimer(nullptr, httpTimer);
    DAUninit();
    if (reporting) {
        DownloadLog::GetInstance()->Uninit();
        ShutdownCommandTransport();
    }
    ShutdownMainThreadDispatcher();
    return Verdict(hostPath);
}

}  // namespace fetch
