/*
 * Drives the installer window through three stages. At start-up it chooses between a silent
 * install, a fresh visible install and an offer to overwrite an existing launcher. In the download
 * stage it builds an Updater for downloadDir_ and handles its progress, configuration and error
 * callbacks with a retry timer and prompts. In the install stage it hands a PackageInstallJob to
 * PackageInstaller along with a shared InstallPhase, whose posted messages come back through
 * HandleMessage. Window timers and the bar's control timer are dispatched here. Finish records the
 * outcome the program reads after the loop, and then closes the window.
 */
#include "app/MainDlg.h"

#include "app/FailureReason.h"
#include "app/InstallDirectory.h"
#include "app/LauncherDetector.h"
#include "app/LauncherNames.h"
#include "app/MainApp.h"
#include "app/MsgBoxDlg.h"
#include "app/PackageInstaller.h"
#include "app/ProgressDisplay.h"
#include "app/StringResources.h"
#include "logger/Log.h"
#include "platform/CurrentThread.h"
#include "platform/DisplayWindows.h"
#include "platform/FolderBrowser.h"
#include "platform/LastError.h"
#include "platform/MessageLoop.h"
#include "platform/Messages.h"
#include "platform/PathMapping.h"
#include "platform/ShellOpen.h"
#include "platform/TextConversion.h"
#include "platform/TickCount.h"
#include "platform/Timers.h"
#include "text/Format.h"
#include "text/StringUtils.h"
#include "uitoolkit/EditUI.h"
#include "uitoolkit/LabelUI.h"
#include "uitoolkit/OptionUI.h"
#include "uitoolkit/ProgressUI.h"
#include "uitoolkit/TabLayoutUI.h"
#include "updater/Updater.h"
#include "util/CommonUtils.h"
#include "util/FileUtils.h"

namespace {

constexpr const wchar_t* kPromptTitle = L"提示信息";
constexpr const wchar_t* kAgreementUrl = L"https://www.vnmini.localhost/xy/";
constexpr int kInstallShrink = 36;
constexpr unsigned kInstallPhaseTickMs = 100;
constexpr unsigned kRetryDelayMs = 5000;
constexpr unsigned kExistingLauncherDelayMs = 100;
constexpr unsigned kAdvertisementMs = 8000;
constexpr unsigned kProgressAnimationMs = 20;
constexpr int kInstallingFont = 4;

template <typename Control>
Control* Bind(SkinUI::CSkinWindowBase& window, const wchar_t* name)
{
    // Null when the skin has no control of that name or the control is of another type; callers
    // check for null before use.
    return dynamic_cast<Control*>(window.FindControl(name));
}

// The last component of a path, without trailing separators.
std::wstring LastComponent(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') {
        path.pop_back();
    }
    const auto separator = path.rfind(L'\\');
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The game id comes from the string resource; a non-zero -i option replaces it in InitWindow.
CMainDlg::CMainDlg() : gameId_(ToInt(resources::LoadString(resources::kGameId))) {}

CMainDlg::~CMainDlg()
{
    // Only abandons the phase: the install thread shares ownership of it, so the object outlives
    // the window when the thread is still running.
    if (installPhase_) {
        installPhase_->Abandon();
    }
}

// ---- start-up -------------------------------------------------------------------------------

void CMainDlg::InitWindow()
{
    BindControls();
    if (bubble_ != nullptr) {
        bubble_->SetVisible(false);
    }
    if (autoStartOption_ != nullptr) {
        autoStartOption_->Selected(true);
    }
    if (progress_ != nullptr) {
        // The bar's control timer fires every 20 ms and arrives in Notify as a "timer"
        // notification from progress_.
        PaintManager().SetControlTimer(progress_, kProgressControlTimer, kProgressAnimationMs);
    }
    const MainApp* app = MainApp::GetInstance();
    if (app->gameIdOverride != 0) {
        gameId_ = app->gameIdOverride;
    }
    // A detected installDir replaces the window's proposal even when no launcher was found in it.
    const LauncherDetector::Result detected = LauncherDetector::DetectLauncher();
    launcherInstalled_ = detected.found;
    if (!detected.launcherExe.empty()) {
        launcherExe_ = detected.launcherExe;
    }
    if (!detected.installDir.empty()) {
        installDir_ = detected.installDir;
    }
    DecideStartUp();
}

void CMainDlg::BindControls()
{
    progress_ = Bind<SkinUI::CProgressUI>(*this, L"pro_InstallProgress");
    downloadLabel_ = FindControl(L"lb_download");
    bubble_ = Bind<SkinUI::CLabelUI>(*this, L"lb_tip1");
    minButton_ = FindControl(L"btn_min");
    closeButton_ = FindControl(L"btn_close");
    background_ = FindControl(L"vlt_bk");
    installButton_ = FindControl(L"btn_install");
    freeButton_ = FindControl(L"btn_free");
    dirEdit_ = Bind<SkinUI::CEditUI>(*this, L"edit_input");
    selectButton_ = FindControl(L"btn_select");
    advertisement_ = FindControl(L"change_ad");
    dirTip_ = Bind<SkinUI::CLabelUI>(*this, L"lb_tip");
    agreementButton_ = FindControl(L"btn_agreement");
    emptyAgreementButton_ = FindControl(L"btn_agreement1");
    autoStartOption_ = Bind<SkinUI::COptionUI>(*this, L"opt_auto");
    agreeOption_ = Bind<SkinUI::COptionUI>(*this, L"opt_agree");
    pages_ = Bind<SkinUI::CTabLayoutUI>(*this, L"tb_main");
    dirPanel_ = FindControl(L"about_free");
}

void CMainDlg::DecideStartUp()
{
    const MainApp* app = MainApp::GetInstance();
    // A hidden run installs at once and never reaches the overwrite offer.
    if (app->hidden) {
        StartSilentInstall();
        return;
    }
    // Without an existing launcher, the window just waits for the user.
    if (!launcherInstalled_) {
        return;
    }
    // In vn mode the agreement is ticked in advance, and the proposal moves to a new sibling
    // folder so the existing installation is not overwritten.
    if (app->vnMode) {
        if (agreeOption_ != nullptr) {
            agreeOption_->Selected(true);
        }
        ProposeFreshSiblingDirectory();
    }
    // A timer delays the offer, so it runs from the message loop instead of inside InitWindow.
    platform::SetTimer(GetHWND(), kTimerExistingLauncher, kExistingLauncherDelayMs);
}

void CMainDlg::StartSilentInstall()
{
    const MainApp* app = MainApp::GetInstance();
    if (autoStartOption_ != nullptr) {
        autoStartOption_->Selected(false);
    }
    // With no -p, the default beside the program is used, and a usable -p is taken as it is. An
    // unusable -p keeps only its last component as the folder name: for example, X:\Games\Foo on a
    // full X: tries Foo beside the program and then on the fixed drives.
    const std::wstring wanted = FileUtils::CanonicalPath(app->installPathArg);
    if (wanted.empty()) {
        installDir_ = InstallDirectory::DefaultDirNearProgram(kSubPath);
    } else if (FileUtils::IsValidPath(wanted) && InstallDirectory::CanWriteDir(wanted) &&
               InstallDirectory::HasEnoughSpace(wanted)) {
        installDir_ = wanted;
    } else {
        installDir_ = InstallDirectory::DefaultDirNearProgram(LastComponent(wanted));
    }
    // A silent install downloads into the install directory itself.
    downloadDir_ = installDir_;
    // Empty means every fallback failed, so the run ends as a failure before any download starts.
    if (downloadDir_.empty()) {
        Finish(false, FormatW(L"no install directory can be used: none is writable with %s free",
                              CommonUtils::FormatSize(InstallDirectory::kRequiredSpace, true).c_str()));
        return;
    }
    if (console_) {
        console_->Stage(L"installing into " + downloadDir_);
    }
    StartDownload();
}

// A fresh directory beside the existing installation, so that "vn" installs never overwrite it.
void CMainDlg::ProposeFreshSiblingDirectory()
{
    // Nothing to place beside when detection proposed no directory.
    if (installDir_.empty()) {
        return;
    }
    // The name is kSubPath followed by the process id, e.g. 4321 appended. If the current folder
    // already has exactly that name, _new is added so the result differs from it.
    std::wstring name = FormatW(L"%s%u", kSubPath, platform::GetCurrentProcessId());
    if (LastComponent(installDir_) == name) {
        name += L"_new";
    }
    const auto separator = installDir_.rfind(L'\\');
    // Without a separator, the whole proposal is taken as the parent, and the new name goes below
    // it.
    const std::wstring parent = separator == std::wstring::npos ? installDir_ : installDir_.substr(0, separator);
    installDir_ = parent + L"\\" + name;
}

// ---- notifications --------------------------------------------------------------------------

void CMainDlg::Notify(SkinUI::Notification& msg)
{
    if (msg.type == L"timer" && msg.sender == progress_ && progress_ != nullptr) {
        RefreshProgress(true);
    } else if (msg.type == L"click") {
        if (msg.sender == closeButton_ && closeButton_ != nullptr) {
            // The toolkit's own handling would close the window without asking.
            OnCloseClicked();
            return;
        }
        if (msg.sender == installButton_ && installButton_ != nullptr) {
            OnInstallClicked();
        } else if (msg.sender == freeButton_ && freeButton_ != nullptr) {
            OnFreeClicked();
        } else if (msg.sender == selectButton_ && selectButton_ != nullptr) {
            OnSelectClicked();
        } else if (msg.sender == agreementButton_ && agreementButton_ != nullptr) {
            OpenWithDesktop(L"用户协议", kAgreementUrl);
        } else if (msg.sender == emptyAgreementButton_ && emptyAgreementButton_ != nullptr) {
            platform::ShellOpen(L"");
        }
    } else if (msg.type == L"textchanged" && msg.sender == dirEdit_ && dirEdit_ != nullptr) {
        OnInstallDirTyped();
    }
    // The base class sees every notification except a close click, which returns early.
    CSkinWindowBase::Notify(msg);
}

void CMainDlg::OnCloseClicked()
{
    // Another close click while the exit box is open is ignored.
    if (closeBox_ != nullptr) {
        return;
    }
    closeBox_ = new CMsgBoxDlg(L"是否退出安装？", L"退出安装", L"");
    closeBox_->Open(GetHWND());
    openPrompt_ = closeBox_;
    // The box deletes itself when its window is gone.
    const SkinUI::UINT result = closeBox_->RunModal();
    openPrompt_ = nullptr;
    closeBox_ = nullptr;
    // Only result 1 closes the installer; any other answer keeps it running.
    if (result == 1) {
        Close(1);
    }
}

void CMainDlg::OnInstallClicked()
{
    // The install cannot start until the agreement is ticked.
    if (agreeOption_ != nullptr && !agreeOption_->IsSelected()) {
        ShowPrompt(kPromptTitle, L"请点击阅读 软件许可协议 并勾选同意。", L"", L"", L"", true, false);
        return;
    }
    // The proposal is canonicalised and checked. When neither it nor any default is usable, the
    // first existing default is shown instead and the click stops here, so the tip line can
    // explain why.
    installDir_ = InstallDirectory::ResolveInstallDir(FileUtils::CanonicalPath(installDir_));
    if (installDir_.empty()) {
        installDir_ = InstallDirectory::DefaultDirByDrives();
        ShowInstallDir();
        return;
    }
    // Only the first successful click sets the download directory. Later clicks keep it even if
    // installDir_ has changed.
    if (downloadDir_.empty()) {
        downloadDir_ = installDir_;
    }
    // The window shrinks by kInstallShrink when a game id is set, plus the panel height when the
    // panel is open. For example, 36 + 80 = 116 pixels with an 80-pixel panel.
    int shrink = gameId_ != 0 ? kInstallShrink : 0;
    if (dirPanel_ != nullptr && dirPanel_->IsVisible()) {
        shrink += dirPanel_->GetFixedHeight();
    }
    ResizeBy(-shrink);
    if (pages_ != nullptr) {
        pages_->SelectItem(1);
    }
    // The run entry points at the launcher in downloadDir_ with --auto, and it is written before
    // that launcher exists.
    if (autoStartOption_ != nullptr && autoStartOption_->IsSelected()) {
        const std::wstring launcher = FileUtils::PathAppend(downloadDir_, launcher::kLauncherExe);
        CommonUtils::SetRunEntry(launcher::kRunEntryName, FormatW(L"\"%s\" --auto", launcher.c_str()));
    }
    StartDownload();
}

void CMainDlg::OnFreeClicked()
{
    if (dirPanel_ == nullptr || freeButton_ == nullptr) {
        return;
    }
    // Opening the panel grows the window by its height and closing shrinks it by the same amount,
    // so repeated toggles keep the size.
    const int height = dirPanel_->GetFixedHeight();
    if (!dirPanel_->IsVisible()) {
        ResizeBy(height);
        dirPanel_->SetVisible(true);
        installDir_ = InstallDirectory::ResolveInstallDir(installDir_);
        if (installDir_.empty()) {
            installDir_ = InstallDirectory::DefaultDirByDrives();
        }
        ShowInstallDir();
        freeButton_->SetBkImage(L"file='icon_up.png' dest='0,0,15,15'");
        return;
    }
    ResizeBy(-height);
    dirPanel_->SetVisible(false);
    freeButton_->SetBkImage(L"file='icon_down.png' dest='0,0,15,15'");
}

void CMainDlg::OnSelectClicked()
{
    std::wstring failure;
    // An empty folder with an empty failure means the user cancelled. A failure text means the
    // browser itself could not open.
    std::wstring folder = platform::BrowseForFolder(L"", installDir_, &failure);
    if (folder.empty()) {
        if (!failure.empty()) {
            ReportCannotOpen(L"目录选择", failure);
        }
        return;
    }
    if (folder.back() == L'\\') {
        folder.pop_back();
    }
    // A chosen folder that was only a separator is ignored.
    if (folder.empty()) {
        return;
    }
    installDir_ = folder + L"\\" + kSubPath;
    ShowInstallDir();
}

void CMainDlg::OnInstallDirTyped()
{
    // Every edit, typed or written by ShowInstallDir, becomes installDir_ and refreshes the tip.
    installDir_ = dirEdit_->GetText();
    if (dirTip_ == nullptr) {
        return;
    }
    const InstallDirectory::Tip tip = InstallDirectory::DiskSpaceTip(installDir_);
    dirTip_->SetText(tip.text);
    dirTip_->SetTextColor(tip.colour);
}

// Writing the edit raises its "textchanged", which brings the tip up to date.
void CMainDlg::ShowInstallDir()
{
    if (dirEdit_ != nullptr) {
        dirEdit_->SetText(installDir_);
    }
}

void CMainDlg::ResizeBy(int deltaHeight)
{
    platform::RECT rect;
    if (!platform::GetWindowRect(GetHWND(), rect)) {
        return;
    }
    // Only the height changes; position and width are kept.
    platform::SetWindowPos(GetHWND(), nullptr, rect.left, rect.top, rect.Width(), rect.Height() + deltaHeight,
                           platform::SWP_FRAMECHANGED);
    // Shown again after the resize unless the run is hidden, so a silent run stays invisible.
    platform::ShowWindow(GetHWND(), MainApp::GetInstance()->hidden ? platform::SW_HIDE : platform::SW_SHOW);
}

SkinUI::UINT CMainDlg::ShowPrompt(const std::wstring& title, const std::wstring& text, const std::wstring& okText,
                                  const std::wstring& cancelText, const std::wstring& code, bool showClose,
                                  bool showCancel)
{
    auto* box = new CMsgBoxDlg(text, title, code);
    box->Open(GetHWND());
    // An empty text keeps the skin's own button label.
    if (!okText.empty()) {
        if (SkinUI::CControlUI* ok = box->FindControl(L"btn_ok")) {
            ok->SetText(okText);
        }
    }
    if (!cancelText.empty()) {
        if (SkinUI::CControlUI* cancel = box->FindControl(L"btn_cancel")) {
            cancel->SetText(cancelText);
        }
    }
    if (SkinUI::CControlUI* close = box->FindControl(L"btn_close")) {
        close->SetVisible(showClose);
    }
    if (SkinUI::CControlUI* cancelBox = box->FindControl(L"hlt_btn_0")) {
        cancelBox->SetVisible(showCancel);
    }
    // openPrompt_ points at the box only while it is modal.
    openPrompt_ = box;
    const SkinUI::UINT result = box->RunModal();
    openPrompt_ = nullptr;
    return result;
}

// ---- download -------------------------------------------------------------------------------

void CMainDlg::StartDownload()
{
    // A pending retry is cancelled so it cannot start a second fetch alongside this one.
    platform::KillTimer(GetHWND(), kTimerRetry);
    if (advertisement_ != nullptr) {
        advertisement_->SetBkImage(ProgressDisplay::AdvertisementImage(0));
    }
    // Re-arms the error prompt. After one prompt, the next appears only after progress or a fresh
    // start.
    promptAllowed_ = true;
    platform::SetTimer(GetHWND(), kTimerAdvertisement, kAdvertisementMs);
    // Each attempt gets a new Updater, and the previous one is shut down before it is released.
    if (updater_) {
        updater_->Shutdown();
        updater_.reset();
    }
    updater_ = std::make_unique<Updater>(downloadDir_, this);
    updater_->CreateMessageWindow();
    // When the directory cannot be created, a silent run ends at once. A visible run treats it as
    // error type 1 with the system error, so the retry timer and the prompt follow.
    if (!FileUtils::CreateDirByVn(downloadDir_)) {
        // Left alone, the page would stay at 0 % for good: this is an error like any other,
        // retried and explained.
        const std::int32_t error = static_cast<std::int32_t>(platform::GetLastError());
        VN_ERRO(L"install directory %s cannot be created, error %d", downloadDir_.c_str(), error);
        if (MainApp::GetInstance()->hidden) {
            Finish(false, FormatW(L"the install directory %s cannot be created (error %d)", downloadDir_.c_str(),
                                  error));
            return;
        }
        OnUpdaterError(1, error);
        return;
    }
    updater_->FetchNext();
}

void CMainDlg::OnProgress(std::int64_t total, std::int64_t complete, std::uint32_t speed, std::uint32_t)
{
    promptAllowed_ = true;
    totalBytes_ = total;
    doneBytes_ = complete;
    RefreshProgress(false);
    if (console_) {
        console_->Progress(total, complete, speed, platform::GetTickCount());
    }
}

void CMainDlg::OnConfigResult(std::int32_t et, std::int32_t ec, const std::wstring&, const std::wstring& md5)
{
    // The MD5 is stored even when the fetch failed; the install job checks the package against it
    // later.
    expectedMd5_ = md5;
    if (et != 0) {
        OnUpdaterError(et, ec);
    }
}

void CMainDlg::OnDownloadResult(std::int32_t et, std::int32_t ec, const std::wstring&)
{
    // Either value being non-zero counts as a failure.
    if (et != 0 || ec != 0) {
        OnUpdaterError(et, ec);
        return;
    }
    // One byte of one marks the download part of the bar as full before the install phase starts.
    totalBytes_ = 1;
    doneBytes_ = 1;
    RefreshProgress(false);
    if (console_) {
        console_->Stage(L"downloaded the package");
    }
    StartInstallPhase();
}

void CMainDlg::OnUpdaterError(std::int32_t et, std::int32_t ec)
{
    // Kept so that the silent retry limit can describe the last error.
    lastErrorType_ = et;
    lastErrorCode_ = ec;
    const FailureReason::Reason reason = DescribeFailure(et, ec);
    VN_ERRO(L"download failed: %s", reason.text.c_str());
    if (MainApp::GetInstance()->hidden && reason.final) {
        // Retrying cannot mend a full disk or an unusable directory; a script learns it now.
        Finish(false, reason.text);
        return;
    }
    // The retry timer is armed in both modes. A visible run also prompts, but only once until
    // promptAllowed_ is set again.
    platform::SetTimer(GetHWND(), kTimerRetry, kRetryDelayMs);
    if (!promptAllowed_ || MainApp::GetInstance()->hidden) {
        return;
    }
    promptAllowed_ = false;
    const SkinUI::UINT result =
        ShowPrompt(kPromptTitle, reason.configurationRefused ? FailureReason::kRefusedPrompt : L"连接超时，请检查网络是否正常",
                   L"重试", L"", FormatW(L"code:%d type:%d", ec, et), true, false);
    // Retry from the prompt restarts the whole download, which also kills the pending retry timer.
    if (result == 1) {
        StartDownload();
    }
}

FailureReason::Reason CMainDlg::DescribeFailure(std::int32_t et, std::int32_t ec) const
{
    FailureReason::Context context;
    // The context describes downloadDir_. The package size and refusal are known only while an
    // updater exists.
    context.installDir = downloadDir_;
    if (updater_) {
        context.packageSize = updater_->Configuration().PackageSize();
        context.refusal = updater_->Refusal();
    }
    return FailureReason::Describe(et, ec, context);
}

// ---- install phase --------------------------------------------------------------------------

void CMainDlg::StartInstallPhase()
{
    // A previous phase is abandoned so its thread posts nothing more, and the new phase replaces
    // it.
    if (installPhase_) {
        installPhase_->Abandon();
    }
    installPhase_ = std::make_shared<InstallPhase>(GetHWND(), MainApp::GetInstance()->hidden);
    // Advances fakeProgress every 100 ms until it passes kFakeProgressComplete.
    platform::SetTimer(GetHWND(), kTimerInstallPhase, kInstallPhaseTickMs);
    packagePath_ = FormatW(L"%s\\%s", downloadDir_.c_str(), launcher::kPackageExe);
    if (console_) {
        console_->Stage(L"checking and installing the package");
    }

    const MainApp* app = MainApp::GetInstance();
    PackageInstallJob job;
    job.installDir = installDir_;
    job.packagePath = packagePath_;
    job.expectedMd5 = expectedMd5_;
    if (updater_) {
        job.expectedSha256 = updater_->Configuration().sha256;
    }
    job.tag = resources::LoadString(resources::kTag);
    job.gameId = gameId_;
    job.launcherInstalled = launcherInstalled_;
    // The launcher directory is passed only when a launcher was detected.
    if (launcherInstalled_) {
        job.detectedLauncherDir = FileUtils::ParentDir(launcherExe_);
    }
    job.silent = app->hidden;
    job.startLauncher = app->startLauncher;
    if (autoStartOption_ != nullptr) {
        job.startWithSystem = autoStartOption_->IsSelected();
    }
    // If the thread cannot start, the phase is marked ended so FinishInstallThread returns at
    // once. The failure then takes the download error path with type 1 and the system error.
    if (!PackageInstaller::Start(job, installPhase_)) {
        installPhase_->OnThreadEnding();
        const std::int32_t error = static_cast<std::int32_t>(platform::GetLastError());
        platform::KillTimer(GetHWND(), kTimerInstallPhase);
        OnUpdaterError(1, error);
    }
}

void CMainDlg::OnInstallPhaseTimer()
{
    if (!installPhase_) {
        platform::KillTimer(GetHWND(), kTimerInstallPhase);
        return;
    }
    // The window's timer is the only writer of fakeProgress; the thread reads it while it waits
    // for the bar to finish.
    const int value = ProgressDisplay::NextFakeProgress(installPhase_->fakeProgress, installPhase_->fastFinish);
    installPhase_->fakeProgress = value;
    // Once the value passes complete the timer stops; at exactly complete the bar is refreshed
    // once more.
    if (value > ProgressDisplay::kFakeProgressComplete) {
        platform::KillTimer(GetHWND(), kTimerInstallPhase);
        return;
    }
    RefreshProgress(false);
}

void CMainDlg::OnInstalling()
{
    if (bubble_ == nullptr) {
        return;
    }
    bubble_->SetFont(kInstallingFont);
    bubble_->Invalidate();
    bubble_->SetText(L"安装中");
}

void CMainDlg::OnPackageDamaged()
{
    platform::KillTimer(GetHWND(), kTimerInstallPhase);
    // Kept, a damaged file of the right size would pass for a finished download next time.
    FileUtils::DeleteFileIfExists(packagePath_);
    if (MainApp::GetInstance()->hidden) {
        Finish(false, L"the downloaded package is damaged: its MD5 is not the one the install configuration names");
        return;
    }
    // Result 1 downloads again; any other answer, including closing the box, quits the installer.
    const SkinUI::UINT result =
        ShowPrompt(kPromptTitle, L"文件已损坏，请重新下载！", L"重新下载", L"退出安装", L"", true, true);
    if (result == 1) {
        StartDownload();
        return;
    }
    Close(1);
}

void CMainDlg::OnInstallFailed(InstallFailure failure, std::uint32_t code)
{
    platform::KillTimer(GetHWND(), kTimerInstallPhase);
    const std::wstring reason = InstallFailureReason(failure, code);
    VN_ERRO(L"install failed: %s", reason.c_str());
    if (MainApp::GetInstance()->hidden) {
        Finish(false, reason);
        return;
    }
    const SkinUI::UINT result = ShowPrompt(kPromptTitle, L"安装失败，请重新安装！", L"重新安装", L"退出安装",
                                           FormatW(L"code:%u type:%u", code, static_cast<std::uint32_t>(failure)), true,
                                           true);
    if (result == 1) {
        StartDownload();
        return;
    }
    Close(1);
}

std::wstring CMainDlg::InstallFailureReason(InstallFailure failure, std::uint32_t code) const
{
    switch (failure) {
    case InstallFailure::PackageDidNotStart:
        return FormatW(L"the package installer could not be started (error %u)", code);
    case InstallFailure::PackageFailed:
        return FormatW(L"the package installer failed with exit code %u and installed nothing usable", code);
    case InstallFailure::LauncherMissing:
        // LauncherMissing falls through to the shared message below.
        break;
    }
    return FormatW(L"the package installer ended but left no launcher in %s", installDir_.c_str());
}

void CMainDlg::OnInstallDone(std::uint32_t launchError)
{
    const std::wstring launcher = FileUtils::PathAppend(installDir_, launcher::kLauncherExe);
    // Shows the host path beside the system path, with ? when it cannot be mapped.
    const std::wstring where = FormatW(L"%s (%s)", installDir_.c_str(),
                                       platform::Utf8ToWide(platform::ToHostPath(installDir_).value_or("?")).c_str());
    // Both a launcher that was not wanted and a launcher that failed to start still count as
    // success; only the text differs.
    if (launchError == kLauncherNotWanted) {
        Finish(true, FormatW(L"installed into %s", where.c_str()));
        return;
    }
    if (launchError != 0) {
        Finish(true, FormatW(L"installed into %s; the launcher %s could not be started (error %u)", where.c_str(),
                             launcher.c_str(), launchError));
        return;
    }
    Finish(true, FormatW(L"installed into %s and started %s", where.c_str(),
                         PackageInstaller::LauncherCommandLine(launcher, gameId_).c_str()));
}

void CMainDlg::RefreshProgress(bool)
{
    if (progress_ == nullptr) {
        return;
    }
    const int width = progress_->GetWidth();
    // BarLength combines the download bytes and the fake install progress into a length in pixels
    // for this width.
    const int pos = ProgressDisplay::BarLength(totalBytes_, doneBytes_, FakeProgress(), width);
    const bool installing = installPhase_ && installPhase_->installing;
    // The bubble follows the bar only during the download. Once installing is set, it keeps the
    // text OnInstalling gave it.
    if (totalBytes_ > 0 && !installing && bubble_ != nullptr) {
        platform::RECT window;
        platform::GetWindowRect(GetHWND(), window);
        // The bubble appears only past kBubbleMinLength, so it stays hidden while the bar is
        // short.
        if (pos > ProgressDisplay::kBubbleMinLength) {
            bubble_->SetVisible(true);
            bubble_->SetPos(ProgressDisplay::BubbleRect(pos, window.Height()));
            bubble_->SetText(ProgressDisplay::BubbleText(pos));
        }
    }
    progress_->SetBkImage(ProgressDisplay::BarImage(pos));
    progress_->SetValue(pos);
}

void CMainDlg::OnAdvertisementTimer()
{
    advertisementCounter_ = ProgressDisplay::NextAdvertisement(advertisementCounter_);
    if (advertisement_ != nullptr) {
        advertisement_->SetBkImage(ProgressDisplay::AdvertisementImage(advertisementCounter_));
    }
}

// ---- timers and messages --------------------------------------------------------------------

void CMainDlg::OnRetryTimer()
{
    // Only silent runs count retries. The retry after kSilentRetryLimit ends the run with the last
    // error's description.
    if (MainApp::GetInstance()->hidden && ++silentRetries_ > kSilentRetryLimit) {
        Finish(false, FormatW(L"%s after %d retries", DescribeFailure(lastErrorType_, lastErrorCode_).text.c_str(),
                              kSilentRetryLimit));
        return;
    }
    if (!updater_) {
        return;
    }
    // The timer fires once per error: it is killed here and armed again by the next error.
    platform::KillTimer(GetHWND(), kTimerRetry);
    // Each retry starts again from the first URL.
    updater_->SetNextUrlIndex(0);
    // With no URLs there is nothing to fetch, and nothing else happens on this tick.
    if (updater_->UrlCount() != 0) {
        updater_->FetchNext();
    }
}

void CMainDlg::OnExistingLauncherTimer()
{
    platform::KillTimer(GetHWND(), kTimerExistingLauncher);
    // In vn mode no offer is made, and the directory panel opens as for a fresh install.
    if (!MainApp::GetInstance()->vnMode) {
        const SkinUI::UINT result = ShowPrompt(kPromptTitle, L"您已经安装了TovikVarnel，是否覆盖安装？", L"覆盖安装",
                                               L"直接启动", L"", false, true);
        // Result 2 is the start-directly button. If the launcher cannot be started, the window
        // falls through and opens the directory panel.
        if (result == 2 &&
            CommonUtils::RunProgram(launcherExe_, PackageInstaller::LauncherCommandLine(launcherExe_, gameId_)) == 0) {
            Finish(true, L"started the installed launcher " + launcherExe_);
            return;
        }
    }
    if (freeButton_ != nullptr) {
        // A simulated click on the free button reuses OnFreeClicked to open the directory panel.
        PaintManager().SendNotify(freeButton_, L"click");
    }
}

bool CMainDlg::OnCloseRequest()
{
    // A close request while the exit box is open closes that box with 1 and swallows the request.
    if (closeBox_ != nullptr) {
        closeBox_->Close(1);
        return true;
    }
    // Otherwise the updater is stopped and the default close goes ahead.
    if (updater_) {
        updater_->Shutdown();
        updater_.reset();
    }
    return false;
}

void CMainDlg::Finish(bool succeeded, const std::wstring& text)
{
    // finished is set only here, so any other way out of the loop leaves the outcome unfinished.
    outcome_ = {true, succeeded, text};
    Close(1);
}

SkinUI::LRESULT CMainDlg::HandleMessage(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam)
{
    switch (message) {
    case platform::WM_TIMER:
        switch (wParam) {
        case kTimerInstallPhase:
            OnInstallPhaseTimer();
            return 0;
        case kTimerRetry:
            OnRetryTimer();
            return 0;
        case kTimerExistingLauncher:
            OnExistingLauncherTimer();
            return 0;
        case kTimerAdvertisement:
            OnAdvertisementTimer();
            return 0;
        default:
            break;
        }
        break;
    case platform::WM_CLOSE:
        if (OnCloseRequest()) {
            return 0;
        }
        break;
    case InstallPhase::kMsgPackageDamaged:
        OnPackageDamaged();
        return 0;
    case InstallPhase::kMsgInstalling:
        OnInstalling();
        return 0;
    case InstallPhase::kMsgInstallDone:
        OnInstallDone(static_cast<std::uint32_t>(wParam));
        return 0;
    case InstallPhase::kMsgInstallFailed:
        OnInstallFailed(static_cast<InstallFailure>(wParam), static_cast<std::uint32_t>(lParam));
        return 0;
    default:
        break;
    }
    return CSkinWindowBase::HandleMessage(message, wParam, lParam);
}

SkinUI::LRESULT CMainDlg::OnSysCommand(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam,
                                       bool& handled)
{
    handled = true;
    // The low four bits of wParam are masked off before comparing, as system commands require.
    if ((wParam & 0xFFF0) == platform::SC_CLOSE && OnWindowManagerClose()) {
        return 0;
    }
    return CallDefaultProc(message, wParam, lParam);
}

bool CMainDlg::FinishInstallThread(std::uint32_t timeoutMs)
{
    if (!installPhase_) {
        return true;
    }
    // Abandons first, so the thread stops waiting on the bar and posts nothing, and only then
    // waits for it to end.
    installPhase_->Abandon();
    return installPhase_->WaitForThreadEnd(timeoutMs);
}

void CMainDlg::OnWindowDestroyed()
{
    CSkinWindowBase::OnWindowDestroyed();
    // Ends the program's message loop with quit code 0.
    platform::PostQuitMessage(0);
}
