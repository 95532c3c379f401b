#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ProtoValue.h"
#include "platform/WindowTypes.h"
#include "updater/ConfigurationValues.h"
#include "util/AnswerVerifier.h"
#include "util/BlockList.h"

class CHttpCommand;
class IGameEventListener;

// Turns an install directory into a downloaded package: fetches the install configuration
// from the first configuration URL that answers, reads the package's URL, size, MD5, version
// and CDN settings from it, fetches the package's block list when it names one (refusing one
// that does not match BlockListSha256 or Size, as a refused configuration), and hands the
// download to the engine. Results reach the listener.
//
// One per download attempt, owned by the installer window, which calls Shutdown before
// deleting it. Main thread only: the request's and the engine's callbacks only store what they
// get and post to the module's own message-only window, whose procedure does the work.
class Updater {
public:
    static constexpr platform::UINT kMsgConfigResult = 1024 + 1000;
    static constexpr platform::UINT kMsgProgress = 1024 + 1001;
    static constexpr platform::UINT kMsgDownloadDone = 1024 + 1002;
    static constexpr platform::UINT kMsgBlockListResult = kMsgDownloadDone + 1;
    // A configuration is a few hundred bytes; an answer past this is no configuration.
    static constexpr std::uint32_t kMaxAnswerBytes = 65536;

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
    // Why the last refused configuration answer was refused, in words; empty when none was.
    const std::wstring& Refusal() const { return refusal_; }
    const ConfigurationValues& Configuration() const { return values_; }

private:
    static platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                                 platform::LPARAM lParam);
    static Updater* FromWindow(platform::HWND window);
    // A command's answer (the configuration's, the block list's) goes back to the main thread as
    // `kResultMessage`, unless the updater behind the window has gone.
    template <platform::UINT kResultMessage>
    static void OnCommandAnswer(void* userData, const std::string& response, std::int32_t et, std::int32_t ec);
    static void OnDownloadProgress(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded,
                                   std::uint32_t speed);
    static void OnDownloadCompletion(std::uintptr_t userData, std::int32_t et, std::int32_t ec);
    static void PostOrLog(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                          platform::LPARAM lParam);

    void OnConfigResponse(std::int32_t et, std::int32_t ec);
    // The configuration named a block list: the package download starts once it is accepted.
    void OnBlockListResponse(std::int32_t et, std::int32_t ec);
    void OnProgressMessage();
    void OnDownloadDone(std::int32_t et, std::int32_t ec);
    // The command's judgement of an answer: true when its values are read and usable. A refused
    // answer fails like an unreachable server, so the other paths are still tried.
    bool AcceptAnswer(const std::string& answer);
    // The block list command's judgement: the list matches BlockListSha256 and covers Size.
    bool AcceptBlockList(const std::string& answer);
    // Empty when `values` could be read from the answer and can be used, else why not.
    std::wstring ReadConfiguration(const std::string& answer, ConfigurationValues& values) const;
    std::wstring ReadValuesThroughFile(const std::wstring& text, ConfigurationValues& values) const;
    // Empty, with the bytes to read the configuration from (and the serial of a signed answer),
    // when the answer verifies (or is unsigned and unsigned answers are allowed); else why not.
    std::wstring TrustedPart(const std::string& answer, std::string& trusted,
                             std::optional<std::uint64_t>& serial) const;
    // False (with the pair) when the install directory cannot be created.
    bool StartPackageDownload(const std::wstring& suffix, std::int32_t& et, std::int32_t& ec);

    ProtoValue progressRecord_;
    platform::HWND messageWindow_ = nullptr;
    std::vector<std::wstring> configUrls_;
    int nextUrlIndex_ = 0;
    std::unique_ptr<CHttpCommand> command_;
    std::unique_ptr<CHttpCommand> blockListCommand_;
    std::shared_ptr<const BlockList> blockList_;
    bool downloading_ = false;
    std::wstring installDir_;
    std::wstring windowClassName_;
    IGameEventListener* listener_;
    ConfigurationValues values_;
    std::wstring url_;
    std::wstring refusal_;
    std::wstring targetPath_;
    std::wstring tempPath_;
    std::string extraData_;
    AnswerVerifier verifier_;
};
