#pragma once

#include <atomic>

#include "app/PackageInstaller.h"
#include "platform/Event.h"
#include "uitoolkit/UIDefines.h"

// What the package check and install thread shares with the installer window: the timed
// install-phase counter (written by the window's timer, read by the thread), the two flags the
// thread raises, and the way back to the window, which is posted messages only. The window and
// the thread own it together, so a window closed while a package still installs leaves the
// thread nothing dangling: Abandon() makes it stop waiting, post nothing more and leave the
// launcher alone. The program waits a while for the thread at exit (WaitForThreadEnd), so that
// a user who quits during the install leaves a whole installation, not half-written files.
class InstallPhase : public IPackageInstallObserver {
public:
    // Posted with both parameters 0 when the package is missing or its MD5 differs.
    static constexpr SkinUI::UINT kMsgPackageDamaged = 1024 + 100;
    // Posted when the checked package starts installing: the bubble shows it.
    static constexpr SkinUI::UINT kMsgInstalling = 1024 + 101;
    // Posted when everything is written, with the launcher's start error (or kLauncherNotWanted)
    // as wParam: the window closes.
    static constexpr SkinUI::UINT kMsgInstallDone = 1024 + 102;
    // Posted when the package left no launcher: wParam the InstallFailure, lParam its code.
    static constexpr SkinUI::UINT kMsgInstallFailed = 1024 + 103;
    // How often the thread looks at the counter while the bar finishes.
    static constexpr unsigned kFinishPollMs = 20;

    // `silent`: no one watches the progress page, so the launcher does not wait for its
    // finishing animation.
    InstallPhase(SkinUI::HWND window, bool silent) : window_(window), silent_(silent) {}

    void OnPackageDamaged() override;
    void OnInstalling() override;
    bool WaitForFinishDisplay() override;
    void OnInstallFailed(InstallFailure failure, std::uint32_t code) override;
    void OnInstallDone(std::uint32_t launchError) override;
    void OnThreadEnding() override { threadEnded_.Set(); }

    void Abandon() { abandoned_ = true; }
    // True when the thread has ended (or never started) within `timeoutMs`.
    bool WaitForThreadEnd(std::uint32_t timeoutMs) { return threadEnded_.Wait(timeoutMs) == platform::kWaitObject0; }

    std::atomic<int> fakeProgress{0};
    std::atomic<bool> fastFinish{false};
    std::atomic<bool> installing{false};

private:
    void Post(SkinUI::UINT message, SkinUI::WPARAM wParam = 0, SkinUI::LPARAM lParam = 0);

    SkinUI::HWND window_;
    bool silent_;
    std::atomic<bool> abandoned_{false};
    platform::Event threadEnded_{platform::Event::ResetKind::Manual, false};
};
