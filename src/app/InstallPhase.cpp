#include "app/InstallPhase.h"

#include "app/ProgressDisplay.h"
#include "platform/CurrentThread.h"
#include "platform/MessageSending.h"

void InstallPhase::Post(SkinUI::UINT message)
{
    if (!abandoned_) {
        platform::PostMessage(window_, message, 0, 0);
    }
}

void InstallPhase::OnPackageDamaged()
{
    Post(kMsgPackageDamaged);
}

void InstallPhase::OnInstalling()
{
    installing = true;
    Post(kMsgInstalling);
}

bool InstallPhase::WaitForFinishDisplay()
{
    fastFinish = true;
    while (!abandoned_ && fakeProgress < ProgressDisplay::kFakeProgressComplete) {
        platform::Sleep(kFinishPollMs);
    }
    return !abandoned_;
}

void InstallPhase::OnInstallDone()
{
    Post(kMsgInstallDone);
}
