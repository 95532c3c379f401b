#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ProtoValue.h"
#include "platform/WindowTypes.h"

class CHttpCommand;
class IGameEventListener;

// Turns an install directory into a downloaded package: fetches the install configuration
// from the first configuration URL that answers, reads the package's URL, size, MD5, version
// and CDN settings from it, and hands the download to the engine. Results reach the listener.
//
// One per download attempt, owned by the installer window, which calls Shutdown before
// deleting it. Main thread only: the request's and the engine's callbacks only store what they
// get and post to the module's own message-only window, whose procedure does the work.
class Updater {
public:
    static constexpr platform::UINT kMsgConfigResult = 1024 + 1000;
    static constexpr platform::UINT kMsgProgress = 1024 + 1001;
    static constexpr platform::UINT kMsgDownloadDone = 1024 + 1002;

    Updater(std::wstring installDir, IGameEventListener* listener);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // 0, or the error code of the class registration or the window creation.
    std::uint32_t CreateMessageWindow();
    // Requests the configuration from URL number NextUrlIndex() and moves the index on. The
    // caller keeps the index below UrlCount().
    void FetchNext();
    void Shutdown();

    int NextUrlIndex() const { return nextUrlIndex_; }
    void SetNextUrlIndex(int index) { nextUrlIndex_ = index; }
    std::size_t UrlCount() const { return configUrls_.size(); }
    platform::HWND MessageWindow() const { return messageWindow_; }
    const std::wstring& TargetPath() const { return targetPath_; }
    const std::wstring& TempPath() const { return tempPath_; }
    const std::wstring& PackageUrl() const { return url_; }
    bool Downloading() const { return downloading_; }

private:
    static platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                                 platform::LPARAM lParam);
    static Updater* FromWindow(platform::HWND window);
    static void OnConfigAnswer(void* userData, const std::string& response, std::int32_t et, std::int32_t ec);
    static void OnDownloadProgress(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded,
                                   std::uint32_t speed);
    static void OnDownloadCompletion(std::uintptr_t userData, std::int32_t et, std::int32_t ec);
    static void PostOrLog(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                          platform::LPARAM lParam);

    void OnConfigResponse(std::int32_t et, std::int32_t ec);
    void OnProgressMessage();
    void OnDownloadDone(std::int32_t et, std::int32_t ec);
    // Writes the answer as the configuration file, reads it back, deletes it and starts the
    // package download; false (with the pair) when the file or the directory failed.
    bool StartFromConfiguration(std::int32_t& et, std::int32_t& ec);
    // False (with the pair) when the install directory cannot be created.
    bool StartPackageDownload(const std::wstring& suffix, std::int32_t& et, std::int32_t& ec);

    std::wstring responseText_;
    ProtoValue progressRecord_;
    platform::HWND messageWindow_ = nullptr;
    std::vector<std::wstring> configUrls_;
    int nextUrlIndex_ = 0;
    std::unique_ptr<CHttpCommand> command_;
    bool downloading_ = false;
    std::wstring installDir_;
    std::wstring windowClassName_;
    IGameEventListener* listener_;
    std::wstring url_;
    std::wstring murl_;
    std::wstring size_;
    std::wstring md5_;
    std::wstring version_;
    std::wstring targetPath_;
    std::wstring tempPath_;
    std::int64_t thirdCdnMinSpeed_ = 0;
    std::wstring thirdCdnHost_;
    std::wstring sslUrl_;
    std::string extraData_;
};
