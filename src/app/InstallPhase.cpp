/*
 * Relays the install thread's events to the window as posted messages. For the finishing step it
 * polls the shared counter that the window's timer advances. Once Abandon has run, nothing more is
 * posted.
 */
#include "app/InstallPhase.h"

#include "app/ProgressDisplay.h"
#include "platform/CurrentThread.h"
#include "platform/MessageSending.h"

void InstallPhase::Post(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam)
{
    // Checked before every post, so a window that has gone away receives no further messages.
    if (!abandoned_) {
        platform::PostMessage(window_, message, wParam, lParam);
    }
}

void InstallPhase::OnPackageDamaged()
{
    Post(kMsgPackageDamaged);
}

void InstallPhase::OnInstalling()
{
    // Set before posting, so RefreshProgress stops moving the bubble even while the message is
    // still queued.
    installing = true;
    Post(kMsgInstalling);
}

bool InstallPhase::WaitForFinishDisplay()
{
    // Tells the window's timer to speed up the fake progress. A silent run returns at once;
    // otherwise the thread polls until the counter reaches complete.
    fastFinish = true;
    if (silent_) {
        return !abandoned_;
    }
    while (!abandoned_ && fakeProgress < ProgressDisplay::kFakeProgressComplete) {
        platform::Sleep(kFinishPollMs);
    }
    // False when the phase was abandoned during the wait.
    return !abandoned_;
}

void InstallPhase::OnInstallFailed(InstallFailure failure, std::uint32_t code)
{
    Post(kMsgInstallFailed, static_cast<SkinUI::WPARAM>(failure), static_cast<SkinUI::LPARAM>(code));
}

void InstallPhase::OnInstallDone(std::uint32_t launchError)
{
    Post(kMsgInstallDone, launchError);
}
