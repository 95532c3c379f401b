#pragma once

#include <cstdint>
#include <string>

#include "logger/Singleton.h"
#include "platform/WindowTypes.h"

class CMainDlg;

// The application object: starts and stops the shared services in order (the file log, the
// main-thread dispatcher, the command transport, the download engine, the 500 ms HTTP timer,
// the download log, the carrier probe) and holds the settings the rest of the installer reads.
// One per process, created on first use; main thread only.
class MainApp : public CSingleton<MainApp> {
public:
    static constexpr const wchar_t* kSettingsFileName = L"vnminiinstall.ini";

    // Options from the command line, written by the program entry before Init.
    int gameIdOverride = 0;
    bool hidden = false;
    bool vnMode = false;
    bool startLauncher = true;
    std::wstring installPathArg;

    // Always true. A second call starts nothing twice.
    bool Init(CMainDlg* dialog);
    // Always true; the reverse of Init.
    bool Uninit();

    CMainDlg* MainDialog() const { return mainDialog_; }
    const std::wstring& LogUploadUrl() const { return logUploadUrl_; }
    bool ServicesStarted() const { return started_; }

    // The settings file beside the program.
    static std::wstring SettingsFilePath();
    // The log file of this run, named once per process after the time of the first call.
    static const std::wstring& LogFileName();

    // The carrier probe's completion (a network tool completion, on the main thread).
    static void OnSpareDNSResult(int code, void* context, const std::string& probeHost, const std::string& answer);

private:
    friend class CSingleton<MainApp>;
    MainApp();

    static void HttpTimerProc(platform::HWND window, platform::UINT message, platform::UINT_PTR id, std::uint32_t time);

    CMainDlg* mainDialog_ = nullptr;
    std::wstring logUploadUrl_;
    bool started_ = false;
    bool fileLogOpen_ = false;
    bool dispatcherStarted_ = false;
    std::uintptr_t httpTimerId_ = 0;
    // Timeouts are checked on every second call, retries on every call.
    unsigned int httpTimerCalls_ = 0;
};
