#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/FailureReason.h"
#include "app/InstallPhase.h"
#include "app/PackageInstaller.h"
#include "app/SilentConsole.h"
#include "uitoolkit/SkinWindowBase.h"
#include "updater/IGameEventListener.h"

class CMsgBoxDlg;
class Updater;

namespace SkinUI {
class CEditUI;
class CLabelUI;
class COptionUI;
class CProgressUI;
class CTabLayoutUI;
}  // namespace SkinUI

// How an install ended, for the program's exit code and the last line of a silent run.
struct InstallOutcome {
    bool finished = false;   // the window closed after an install
    bool succeeded = false;
    std::wstring text;       // the install directory, or the reason in words
};

// The installer's one window and the conductor of the install: the welcome page with the
// agreement option and the directory panel, the progress page, the update module that fetches
// the configuration and downloads the package, the package check and install thread, the
// prompts. In silent mode the window is never shown and the same flow runs without prompts.
//
// Created by the program entry, which owns it and destroys it after the message loop. Main
// thread only; the install thread reaches it only through InstallPhase's posted messages.
class CMainDlg : public SkinUI::CSkinWindowBase, public IGameEventListener {
public:
    static constexpr const wchar_t* kSubPath = L"TovikVarnel";
    static constexpr SkinUI::UINT kTimerInstallPhase = 11;
    static constexpr SkinUI::UINT kTimerRetry = 12;
    static constexpr SkinUI::UINT kTimerExistingLauncher = 13;
    static constexpr SkinUI::UINT kTimerAdvertisement = 15;
    static constexpr SkinUI::UINT kProgressControlTimer = 1;
    // Silent mode gives up after this many automatic retries.
    static constexpr int kSilentRetryLimit = 10;

    CMainDlg();
    ~CMainDlg() override;

    std::wstring WindowClassName() const override { return L"InstallPackages"; }
    void Notify(SkinUI::Notification& msg) override;

    // The message box of the installer over this window: 1 for OK, 2 for cancel or close.
    SkinUI::UINT ShowPrompt(const std::wstring& title, const std::wstring& text, const std::wstring& okText,
                            const std::wstring& cancelText, const std::wstring& code, bool showClose,
                            bool showCancel);
    // Starts (or restarts) the configuration fetch and the package download.
    void StartDownload();

    void OnProgress(std::int64_t total, std::int64_t complete, std::uint32_t speed, std::uint32_t reserved) override;
    void OnDownloadResult(std::int32_t et, std::int32_t ec, const std::wstring& message) override;
    void OnConfigResult(std::int32_t et, std::int32_t ec, const std::wstring& version, const std::wstring& md5) override;

    int GameId() const { return gameId_; }
    const std::wstring& InstallDir() const { return installDir_; }
    const std::wstring& DownloadDir() const { return downloadDir_; }
    const InstallOutcome& Outcome() const { return outcome_; }
    Updater* CurrentUpdater() const { return updater_.get(); }
    // The prompt or exit confirmation open over the window, for the duration of its modal run.
    CMsgBoxDlg* OpenPrompt() const { return openPrompt_; }
    int FakeProgress() const { return installPhase_ ? installPhase_->fakeProgress.load() : 0; }
    void SetSilentConsole(std::unique_ptr<SilentConsole> console) { console_ = std::move(console); }
    // After the window is gone: lets a running install end (at most `timeoutMs`); false when it
    // did not.
    bool FinishInstallThread(std::uint32_t timeoutMs);

protected:
    SkinUI::LRESULT HandleMessage(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam) override;
    void OnWindowDestroyed() override;
    void InitWindow() override;
    std::wstring SkinFolder() const override { return L"no use"; }
    std::wstring SkinFile() const override { return L"InstallPackages.xml"; }
    SkinUI::LRESULT OnSysCommand(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam,
                                 bool& handled) override;

private:
    void BindControls();
    void DecideStartUp();
    void StartSilentInstall();
    void ProposeFreshSiblingDirectory();

    void OnCloseClicked();
    void OnInstallClicked();
    void OnFreeClicked();
    void OnSelectClicked();
    void OnInstallDirTyped();
    void ShowInstallDir();
    void ResizeBy(int deltaHeight);

    void OnRetryTimer();
    void OnExistingLauncherTimer();
    void OnInstallPhaseTimer();
    void OnAdvertisementTimer();
    void OnPackageDamaged();
    void OnInstalling();
    void OnInstallFailed(InstallFailure failure, std::uint32_t code);
    std::wstring InstallFailureReason(InstallFailure failure, std::uint32_t code) const;
    void OnInstallDone(std::uint32_t launchError);
    bool OnCloseRequest();
    // The window manager asked to close: during a download or install the exit question
    // answers (true); otherwise the window closes as before (false).
    bool OnWindowManagerClose();
    // Opens a URL or file with the desktop's program; a message box says so when it cannot.
    void OpenWithDesktop(const std::wstring& what, const std::wstring& target);
    void ReportCannotOpen(const std::wstring& what, const std::wstring& reason);

    void OnUpdaterError(std::int32_t et, std::int32_t ec);
    FailureReason::Reason DescribeFailure(std::int32_t et, std::int32_t ec) const;
    void StartInstallPhase();
    void RefreshProgress(bool animate);
    // Ends the window with the result a silent run reports.
    void Finish(bool succeeded, const std::wstring& text);

    SkinUI::CProgressUI* progress_ = nullptr;
    SkinUI::CControlUI* downloadLabel_ = nullptr;
    SkinUI::CLabelUI* bubble_ = nullptr;
    SkinUI::CControlUI* minButton_ = nullptr;
    SkinUI::CControlUI* closeButton_ = nullptr;
    SkinUI::CControlUI* background_ = nullptr;
    SkinUI::CControlUI* installButton_ = nullptr;
    SkinUI::CControlUI* freeButton_ = nullptr;
    SkinUI::CEditUI* dirEdit_ = nullptr;
    SkinUI::CControlUI* selectButton_ = nullptr;
    SkinUI::CControlUI* advertisement_ = nullptr;
    SkinUI::CLabelUI* dirTip_ = nullptr;
    SkinUI::CControlUI* agreementButton_ = nullptr;
    SkinUI::CControlUI* emptyAgreementButton_ = nullptr;
    SkinUI::COptionUI* autoStartOption_ = nullptr;
    SkinUI::COptionUI* agreeOption_ = nullptr;
    SkinUI::CTabLayoutUI* pages_ = nullptr;
    SkinUI::CControlUI* dirPanel_ = nullptr;

    std::wstring installDir_;
    std::wstring launcherExe_;
    std::wstring downloadDir_;
    int gameId_;
    std::wstring packagePath_;
    CMsgBoxDlg* closeBox_ = nullptr;
    CMsgBoxDlg* openPrompt_ = nullptr;
    std::unique_ptr<Updater> updater_;
    bool promptAllowed_ = true;
    bool launcherInstalled_ = false;
    std::wstring expectedMd5_;
    std::int64_t totalBytes_ = 0;
    std::int64_t doneBytes_ = 0;
    // Shared with the install thread of the current install phase.
    std::shared_ptr<InstallPhase> installPhase_;

    int silentRetries_ = 0;
    int advertisementCounter_ = 1;
    std::int32_t lastErrorType_ = 0;
    std::int32_t lastErrorCode_ = 0;
    InstallOutcome outcome_;
    std::unique_ptr<SilentConsole> console_;
};
