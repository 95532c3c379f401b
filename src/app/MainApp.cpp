/*
 * Holds the process-wide application object. Init reads the settings file beside the program,
 * applies deployment overrides and reloads the spare address table. It then starts the dispatcher,
 * command transport, download engine and a 500 ms HTTP timer, sets up the download log, and sends
 * a DNS probe whose answer feeds the spare address table. Flags make each start happen once, so
 * Init may run again to reread the settings. Uninit stops only what is marked started, dispatcher
 * last.
 */
#include "app/MainApp.h"

#include "updater/SpareAddressTable.h"
#include "app/StringResources.h"
#include "engine/DownloadEngine.h"
#include "engine/DownloadLog.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "logger/FileLogger.h"
#include "logger/Log.h"
#include "nettool/NetToolThread.h"
#include "platform/ProfileFile.h"
#include "platform/SystemTime.h"
#include "platform/Timers.h"
#include "text/Format.h"
#include "text/StringUtils.h"
#include "thread/MainThreadDispatcher.h"
#include "util/CommonUtils.h"
#include "util/DeploymentData.h"
#include "util/PublisherKeySet.h"
#include "util/FileUtils.h"

namespace {

constexpr const wchar_t* kLogVersion = L"1.0.2|mini_downloader";
constexpr const wchar_t* kLogProduct = L"mini_downloader";

}  // namespace

// Takes the upload URL as it is before the settings file's overrides; Init reads it again after
// applying them.
MainApp::MainApp() : logUploadUrl_(DeploymentData::Current().Servers().logUploadUrl) {}

std::wstring MainApp::SettingsFilePath()
{
    return CommonUtils::ModuleDirectory() + L"\\" + kSettingsFileName;
}

const std::wstring& MainApp::LogFileName()
{
    // Computed on the first call only, and the directory is created then. The stamp is the year
    // followed by two-digit month, day, hour, minute and second, so all log files of one folder
    // sort by start time.
    static const std::wstring name = [] {
        const std::wstring directory = CommonUtils::ModuleDirectory() + L"\\MiniLog";
        FileUtils::CreateDirByVn(directory);
        const platform::SystemTime now = platform::GetLocalTime();
        const std::wstring stamp = FormatW(L"%d%02d%02d_%02d%02d%02d", now.year, now.month, now.day, now.hour,
                                           now.minute, now.second);
        return FormatW(L"%s\\mini_downloader%s.vnelog", directory.c_str(), stamp.c_str());
    }();
    return name;
}

bool MainApp::Init(CMainDlg* dialog)
{
    mainDialog_ = dialog;
    const std::wstring settings = SettingsFilePath();
    // Opening starts the file from empty, so a second Init must not wipe what the first logged.
    if (!fileLogOpen_ && ToInt(platform::GetPrivateProfileString(L"Debug", L"Log", L"", settings, 260)) != 0) {
        fileLogOpen_ = FileLogger::GetInstance()->Open(LogFileName());
    }
    // Applied before the upload URL is reread below, so an override of that URL takes effect.
    DeploymentData::Current().ApplyOverrides(settings);
    if (PublisherKeySet::BuiltInIncludesDemoKey()) {
        VN_WARN(L"this build trusts the local deployment's demo publisher key, whose private half is public: "
                L"configuration answers anyone signs with it are accepted");
    }
    SpareAddressTable::GetInstance()->Reload();
    logUploadUrl_ = DeploymentData::Current().Servers().logUploadUrl;

    // The dispatcher has its own flag because Uninit stops it separately, after the other
    // services.
    if (!dispatcherStarted_) {
        InitMainThreadDispatcher();
        dispatcherStarted_ = true;
    }
    if (!started_) {
        InitCommandTransport();
        DAInit();
        // Fires every 500 ms without a window. Because timeouts are checked on every other call,
        // they are checked once a second.
        httpTimerId_ = platform::SetTimer(nullptr, 100, 500, &MainApp::HttpTimerProc);
        started_ = true;
    }

    std::wstring version = kLogVersion;
    std::wstring product = kLogProduct;
    const int gameId = ToInt(resources::LoadString(resources::kGameId));
    // With game id 42, the version becomes "1.0.2|mini_downloader|GameId:42" and the product
    // "mini_downloader|id:42".
    if (gameId != 0) {
        version = FormatW(L"%s|GameId:%d", version.c_str(), gameId);
        product = FormatW(L"%s|id:%d", product.c_str(), gameId);
    }
    DownloadLog::GetInstance()->Init(product, logUploadUrl_, version);

    const SpareAddressTable* table = SpareAddressTable::GetInstance();
    // The probe answer arrives in OnSpareDNSResult, with this object passed as the context that
    // the callback logs as its id.
    CNetToolThread::GetInstance()->AddNSLookUpWithServers(this, WideToAnsi(table->ProbeHost()),
                                                          WideToAnsi(table->NameServers()), &MainApp::OnSpareDNSResult);
    return true;
}

bool MainApp::Uninit()
{
    // The download log is stopped on every call, but the services only when Init started them. The
    // file log is left open.
    mainDialog_ = nullptr;
    DownloadLog::GetInstance()->Uninit();
    if (started_) {
        ShutdownCommandTransport();
        DAUninit();
        platform::KillTimer(nullptr, httpTimerId_);
        httpTimerId_ = 0;
        started_ = false;
    }
    if (dispatcherStarted_) {
        ShutdownMainThreadDispatcher();
        dispatcherStarted_ = false;
    }
    return true;
}

void MainApp::OnSpareDNSResult(int code, void* context, const std::string& probeHost, const std::string& answer)
{
    const std::wstring host = AnsiToWide(probeHost);
    // A failed lookup or an empty answer leaves the spare address table as it was.
    if (code != 0 || answer.empty()) {
        VN_INFO(L"dns_result_callback OnSpareDNSResult 失败 code:%d, domain:%s ,id:0x%x", code, host.c_str(),
                static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(context)));
        return;
    }
    // The answer is UTF-8. ApplyProbeAnswer decides whether it changes the table, and only then is
    // the new list logged.
    const std::wstring addresses = Utf8ToWide(answer);
    VN_INFO(L"dns_result_callback OnSpareDNSResult 解析成功 code:%d, domain:%s, ip_list:%s, id:0x%x", 0, host.c_str(),
            addresses.c_str(), static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(context)));
    SpareAddressTable* table = SpareAddressTable::GetInstance();
    if (table->ApplyProbeAnswer(addresses)) {
        VN_INFO(L"解析ip列表为:%s", table->SpareAddresses().c_str());
    }
}

void MainApp::HttpTimerProc(platform::HWND, platform::UINT, platform::UINT_PTR, std::uint32_t)
{
    // A reference to the singleton's counter, since the static timer callback has no object of its
    // own.
    unsigned int& calls = GetInstance()->httpTimerCalls_;
    CHttpMgr* managers[] = {DownloadHttpMgr(), CommandHttpMgr()};
    // Calls 0, 2, 4 and so on check timeouts, so with the 500 ms timer timeouts are checked every
    // 1000 ms and retries every 500 ms. Managers that are null are skipped.
    if (calls % 2 == 0) {
        for (CHttpMgr* manager : managers) {
            if (manager != nullptr) {
                manager->CheckTimeouts();
            }
        }
    }
    for (CHttpMgr* manager : managers) {
        if (manager != nullptr) {
            manager->CheckRetries();
        }
    }
    ++calls;
}
