/*
 * Drives the installer window end to end on a headless display against a local deployment server,
 * with sandboxed drives and home. MainDlgTest starts the deployment, opens the window the way the
 * program entry does, clicks controls at their centres and pumps messages until a condition holds.
 * PromptAnswerer answers the modal prompts from a thread timer, recording each prompt's texts
 * before clicking, so tests can check both what was asked and what followed. Tests then read the
 * window's outcome, the deployment's request log and the launcher runs the sandbox recorded.
 */
#include "app/MainDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/InstallDirectory.h"
#include "app/MainApp.h"
#include "app/MsgBoxDlg.h"
#include "platform/CurrentThread.h"
#include "platform/DisplayInput.h"
#include "platform/DisplayTypes.h"
#include "platform/DisplayWindows.h"
#include "platform/ScopedEnvironment.h"
#include "platform/PathMapping.h"
#include "platform/ProfileFile.h"
#include "platform/ShellFolders.h"
#include "platform/TextConversion.h"
#include "platform/TickCount.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "skinsupport/SkinTestSupport.h"
#include "support/MessagePump.h"
#include "support/InstallerSandbox.h"
#include "support/TestHome.h"
#include "tools/InstallerSettings.h"
#include "tools/LocalDeployment.h"
#include "uitoolkit/LabelUI.h"
#include "uitoolkit/OptionUI.h"
#include "uitoolkit/TabLayoutUI.h"
#include "util/CommonUtils.h"
#include "util/DeploymentData.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Integer midpoint of the control's laid-out rectangle, e.g. left 10 and right 31 give x 20; used
// as the click point for DeliverClick.
platform::POINT CentreOf(const SkinUI::CControlUI* control)
{
    const auto& rect = control->GetPos();
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Builds a JSON array of strings to compare with the recorded launcher arguments.
Json::Value JsonArray(std::initializer_list<const char*> items)
{
    Json::Value array(Json::arrayValue);
    for (const char* item : items) {
        array.append(item);
    }
    return array;
}

// What one prompt showed when it was answered; cancelShown is read from the visibility of
// "hlt_btn_0".
struct SeenPrompt {
    std::wstring title;
    std::wstring text;
    std::wstring code;
    std::wstring okText;
    std::wstring cancelText;
    bool closeShown;
    bool cancelShown;
};

// Answers the window's prompts from inside their modal loops, as a person would: a thread
// timer looks for an open prompt every 10 ms, notes what it shows and clicks the next queued
// button ("btn_ok", "btn_cancel", "btn_close"; none when empty). `before`, when set, runs first
// and may hold the answer back by returning false.
class PromptAnswerer {
public:
    explicit PromptAnswerer(const CMainDlg& window) : window_(window)
    {
        // The timer callback gets no object pointer, so the answerer reaches itself through the
        // static current_; only one answerer may exist at a time.
        current_ = this;
        timer_ = platform::SetTimer(nullptr, 0, 10, &PromptAnswerer::Tick);
    }
    ~PromptAnswerer()
    {
        // The timer is killed before current_ is cleared, so no tick runs against a destroyed
        // answerer.
        platform::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    void Queue(std::wstring button, std::function<bool()> before = {})
    {
        answers_.push_back({std::move(button), std::move(before)});
    }

    std::vector<SeenPrompt> seen;

private:
    struct QueuedAnswer {
        std::wstring button;
        std::function<bool()> before;
    };

    static void Tick(platform::HWND, platform::UINT, platform::UINT_PTR, std::uint32_t)
    {
        if (current_ != nullptr) {
            current_->Answer();
        }
    }

    void Answer()
    {
        // No open prompt resets answered_, so the next prompt is answered even if it reuses the
        // last prompt's handle.
        CMsgBoxDlg* box = window_.OpenPrompt();
        if (box == nullptr) {
            answered_ = nullptr;
            return;
        }
        // answered_ keeps the prompt just clicked from being answered again on the ticks before it
        // closes.
        if (box->GetHWND() == answered_ || answers_.empty()) {
            return;
        }
        const std::wstring& name = answers_.front().button;
        // An empty button name still waits on btn_ok, only as a sign the prompt is laid out; no
        // click follows for it.
        SkinUI::CControlUI* button = name.empty() ? box->FindControl(L"btn_ok") : box->FindControl(name);
        if (button == nullptr || button->GetPos().IsEmpty()) {
            return;  // not laid out yet
        }
        // before runs only once the prompt is laid out and may run on many ticks; returning false
        // leaves the answer queued for the next tick.
        if (answers_.front().before && !answers_.front().before()) {
            return;
        }
        auto text = [box](const wchar_t* name) { return box->FindControl(name)->GetText(); };
        // The texts are read before any click, so seen holds the prompt as the user saw it.
        seen.push_back({text(L"lb_title"), text(L"lb_text"), text(L"lb_code"), text(L"btn_ok"), text(L"btn_cancel"),
                        box->FindControl(L"btn_close")->IsVisible(), box->FindControl(L"hlt_btn_0")->IsVisible()});
        answered_ = box->GetHWND();
        if (!name.empty()) {
            platform::DeliverClick(answered_, CentreOf(button));
        }
        answers_.pop_front();
    }

    static inline PromptAnswerer* current_ = nullptr;
    const CMainDlg& window_;
    platform::UINT_PTR timer_ = 0;
    std::deque<QueuedAnswer> answers_;
    platform::HWND answered_ = nullptr;
};

// The installer window on the headless display against the local deployment, with the
// services of the application object running, drives C: and D: and a home of its own.
class MainDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets the headless display and the embedded skin before any window is made.
        skintest::UseHeadlessDisplay();
        skintest::UseEmbeddedSkin();
    }

    void TearDown() override
    {
        // Many tests end with the window already closed, so it is destroyed only when it still
        // exists; the application is uninitialised and the object freed only after that.
        if (window && platform::IsWindow(window->GetHWND())) {
            platform::DestroyWindow(window->GetHWND());
        }
        MainApp::GetInstance()->Uninit();
        window.reset();
        deployment.Stop();
        testsupport::RestoreInstallerDefaults();
    }

    // Starts the local deployment with the given options and points the installer's settings at
    // its addresses; TestOptions serves the normal package.
    void StartDeployment(deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions())
    {
        deployment.Start(options);
        testsupport::PointInstallerAt(deployment.Info());
    }

    // The program entry's steps for a shown window (made here unless the test made it).
    void OpenWindow()
    {
        // A test that must queue answers before the window opens makes the window itself first, so
        // a prompt shown while opening is caught.
        if (!window) {
            window = std::make_unique<CMainDlg>();
        }
        // The application object is bound to the window before Create, as the program entry does.
        MainApp::GetInstance()->Init(window.get());
        ASSERT_NE(window->Create(nullptr, L"安装Quellan4电脑版",
                                 platform::WS_POPUP | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX, 0),
                  nullptr);
        window->Centre();
        window->Show(true, true);
        // Runs the messages queued by showing, so controls are laid out before the first click.
        skintest::RunPendingMessages();
    }

    void Click(const wchar_t* name)
    {
        SkinUI::CControlUI* control = window->FindControl(name);
        ASSERT_NE(control, nullptr) << platform::WideToUtf8(name);
        platform::DeliverClick(window->GetHWND(), CentreOf(control));
    }

    // 60 seconds unless a test passes a longer limit.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s)
    {
        return testsupport::PumpMessagesUntil(done, timeout);
    }

    bool WindowClosed() const { return !platform::IsWindow(window->GetHWND()); }

    // A picture of the window for a person to look at, in snapshots/ of the build's test folder.
    void Snapshot(const std::string& name) const
    {
        const fs::path directory = fs::current_path() / "snapshots";
        fs::create_directories(directory);
        EXPECT_TRUE(platform::SnapshotWindow(window->GetHWND(), (directory / name).string()));
    }

    int WindowHeight() const
    {
        platform::RECT rect;
        platform::GetWindowRect(window->GetHWND(), rect);
        return rect.Height();
    }

    int CurrentPage() const
    {
        // Page 0 is the first page with the install button; page 1 is the progress page the
        // install click leads to.
        return dynamic_cast<SkinUI::CTabLayoutUI*>(window->FindControl(L"tb_main"))->GetCurSel();
    }

    std::vector<Json::Value> LauncherRuns() const { return testsupport::AwaitLauncherRuns(sandbox_.RunRecord()); }

    // A launcher installed earlier in D:\Games\Old, found through its location file.
    std::wstring InstallOldLauncher()
    {
        // The sample launcher is copied under the sandbox's D: drive, and its path is written in
        // the location file under the common documents folder, where the window looks for an
        // earlier install.
        const fs::path directory = sandbox_.Root() / "d" / "Games" / "Old";
        fs::create_directories(directory);
        fs::copy_file(VNMINI_SAMPLE_LAUNCHER, directory / "TovikLauncher.exe");
        const std::wstring folder = CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + L"\\TovikLauncher";
        fs::create_directories(*platform::ToHostPath(folder));
        platform::WritePrivateProfileString(L"Tovik-Launcher", L"InstallPath", L"D:\\Games\\Old\\TovikLauncher.exe",
                                            folder + L"\\TovikLaucher.ini");
        return L"D:\\Games\\Old\\TovikLauncher.exe";
    }

    testsupport::InstallerSandbox sandbox_;
    testsupport::LocalDeployment deployment;
    std::unique_ptr<CMainDlg> window;
};

TEST_F(MainDlgTest, InstallRunsFromTheClickToTheStartedLauncherAndCloses)
{
    StartDeployment();
    OpenWindow();
    // The first page is 355 high and the progress page 36 less.
    EXPECT_EQ(WindowHeight(), 355);
    EXPECT_FALSE(window->FindControl(L"lb_tip1")->IsVisible());
    Click(L"btn_install");
    ASSERT_TRUE(PumpUntil([&] { return CurrentPage() == 1; }));
    EXPECT_EQ(WindowHeight(), 355 - 36);
    EXPECT_EQ(window->InstallDir(), L"D:\\Tovik网络\\TovikVarnel");

    std::set<std::wstring> bubbleTexts;
    std::wstring barImage;
    ASSERT_TRUE(PumpUntil([&] {
        if (WindowClosed()) {
            return true;
        }
        const std::wstring bubble = window->FindControl(L"lb_tip1")->GetText();
        // insert(...).second is true only the first time a text is seen, so each snapshot is taken
        // once.
        if (bubbleTexts.insert(bubble).second && (bubble == L"97%" || bubble == L"安装中")) {
            Snapshot(bubble == L"97%" ? "installer-downloaded.png" : "installer-installing.png");
        }
        // Kept on every pump, so after the window closes barImage holds the last progress image
        // shown.
        barImage = window->FindControl(L"pro_InstallProgress")->GetBkImage();
        return false;
    }));

    EXPECT_TRUE(bubbleTexts.count(L"97%")) << "the download's end";
    EXPECT_TRUE(bubbleTexts.count(L"安装中"));
    EXPECT_EQ(barImage, L" file='progress_fore.png' source='0,10,470,16'  dest='0,0,540,6' ");
    EXPECT_GE(window->FakeProgress(), 900);
    EXPECT_TRUE(window->Outcome().succeeded);
    const std::vector<Json::Value> runs = LauncherRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The launcher runs from the install directory on the sandboxed D: drive with game id 1008,
    // and the downloaded package is gone afterwards.
    EXPECT_EQ(runs[0]["program"].asString(), (sandbox_.Root() / "d" / "Tovik网络" / "TovikVarnel" / "TovikLauncher.exe").string());
    EXPECT_EQ(runs[0]["args"], JsonArray({"-i", "1008", "-d"})) << runs[0].toStyledString();
    EXPECT_FALSE(fs::exists(sandbox_.Root() / "d" / "Tovik网络" / "TovikVarnel" / "tvinstaller.exe"));
}

TEST_F(MainDlgTest, UntickedAgreementOnlyPrompts)
{
    StartDeployment();
    OpenWindow();
    PromptAnswerer answerer(*window);
    answerer.Queue(L"btn_ok");
    // The click on opt_agree unticks the agreement, so the install click only brings up the
    // prompt.
    Click(L"opt_agree");
    Click(L"btn_install");
    // Waits both for the answer and for the prompt to close, so later checks see the window after
    // the prompt.
    ASSERT_TRUE(PumpUntil([&] { return !answerer.seen.empty() && window->OpenPrompt() == nullptr; }));

    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title, L"提示信息");
    EXPECT_EQ(answerer.seen[0].text, L"请点击阅读 软件许可协议 并勾选同意。");
    EXPECT_TRUE(answerer.seen[0].closeShown);
    EXPECT_FALSE(answerer.seen[0].cancelShown);
    EXPECT_EQ(CurrentPage(), 0);
    // No download began: there is no updater and the window stayed on the first page.
    EXPECT_EQ(window->CurrentUpdater(), nullptr);
    EXPECT_EQ(WindowHeight(), 355);
}

TEST_F(MainDlgTest, DirectoryPanelOpensWithTheDirectoryAndItsTipAndCloses)
{
    StartDeployment();
    OpenWindow();
    Click(L"btn_free");
    ASSERT_TRUE(PumpUntil([&] { return window->FindControl(L"about_free")->IsVisible(); }));
    skintest::RunPendingMessages();
    Snapshot("installer-directory-panel.png");
    // Opening the panel makes the window 80 higher than the first page's 355.
    EXPECT_EQ(WindowHeight(), 435);
    EXPECT_EQ(window->FindControl(L"edit_input")->GetText(), L"D:\\Tovik网络\\TovikVarnel");
    const InstallDirectory::Tip tip = InstallDirectory::DiskSpaceTip(L"D:\\Tovik网络\\TovikVarnel");
    auto* tipLabel = dynamic_cast<SkinUI::CLabelUI*>(window->FindControl(L"lb_tip"));
    // The free space may have moved by a few bytes since the window asked: the figure is left out.
    const std::wstring shownText = tipLabel->GetText();
    // Both texts are cut at their last full-width colon, dropping the free-space figure.
    EXPECT_EQ(shownText.substr(0, shownText.rfind(L'：')), tip.text.substr(0, tip.text.rfind(L'：')));
    EXPECT_EQ(window->FindControl(L"btn_free")->GetBkImage(), L"file='icon_up.png' dest='0,0,15,15'");

    // A directory that cannot be written is explained as it is typed.
    std::ofstream(sandbox_.Root() / "d" / "file.txt") << "x";
    // A path through an existing file cannot be created; setting the edit's text updates the
    // install directory and the tip at once.
    window->FindControl(L"edit_input")->SetText(L"D:\\file.txt\\Games");
    EXPECT_EQ(window->InstallDir(), L"D:\\file.txt\\Games");
    EXPECT_EQ(tipLabel->GetText(), InstallDirectory::DiskSpaceTip(L"D:\\file.txt\\Games").text);

    Click(L"btn_free");
    ASSERT_TRUE(PumpUntil([&] { return !window->FindControl(L"about_free")->IsVisible(); }));
    EXPECT_EQ(WindowHeight(), 355);
    EXPECT_EQ(window->FindControl(L"btn_free")->GetBkImage(), L"file='icon_down.png' dest='0,0,15,15'");
}

TEST_F(MainDlgTest, ExitAsksFirstAndAnOutsideCloseEndsTheQuestion)
{
    StartDeployment();
    OpenWindow();
    PromptAnswerer answerer(*window);
    answerer.Queue(L"btn_cancel");
    Click(L"btn_close");
    ASSERT_TRUE(PumpUntil([&] { return answerer.seen.size() == 1 && window->OpenPrompt() == nullptr; }));
    EXPECT_EQ(answerer.seen[0].text, L"是否退出安装？");
    EXPECT_EQ(answerer.seen[0].title, L"退出安装");
    EXPECT_FALSE(WindowClosed());

    // The window manager closes the installer while the question is open.
    const platform::HWND main = window->GetHWND();
    // An empty button clicks nothing: before closes the main window while the question is still
    // open, and the window must then close without finishing.
    answerer.Queue(L"", [main] {
        platform::DeliverCloseRequest(main);
        return true;
    });
    Click(L"btn_close");
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));
    EXPECT_EQ(answerer.seen.size(), 2u);
    EXPECT_FALSE(window->Outcome().finished);
}

// X11 has no system menu to grey: the window manager's close (title bar, Alt+F4) mid-download
// asks as the window's close button does, and closing the question from the window manager
// answers it as its cancel.
TEST_F(MainDlgTest, WindowManagerCloseDuringTheDownloadAsksFirst)
{
    StartDeployment();
    for (const auto& [source, url] : deployment.Info().sourceUrls) {
        // Each source stalls after 1 MiB, so the download is still running when the close request
        // arrives.
        deployment.SetSwitch(source, R"({"stall_after": 1048576})");
    }
    OpenWindow();
    Click(L"btn_install");
    ASSERT_TRUE(PumpUntil([&] { return CurrentPage() == 1; }));
    PromptAnswerer answerer(*window);
    answerer.Queue(L"", [&] {
        // The close request goes to the prompt itself, which must count as its cancel and leave
        // the window open.
        platform::DeliverCloseRequest(window->OpenPrompt()->GetHWND());
        return true;
    });
    platform::DeliverCloseRequest(window->GetHWND());
    ASSERT_TRUE(PumpUntil([&] { return answerer.seen.size() == 1 && window->OpenPrompt() == nullptr; }));
    EXPECT_EQ(answerer.seen[0].text, L"是否退出安装？");
    EXPECT_FALSE(WindowClosed());

    answerer.Queue(L"btn_ok");
    // The second close request is answered with btn_ok, which ends the install.
    platform::DeliverCloseRequest(window->GetHWND());
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));
    EXPECT_EQ(answerer.seen.size(), 2u);
}

// Without zenity or xdg-open a click on "浏览" or the agreement says what could not be opened.
TEST_F(MainDlgTest, MissingHelpersSayWhatCouldNotBeOpened)
{
    StartDeployment();
    const fs::path emptyPath = sandbox_.Root() / "no-helpers";
    fs::create_directories(emptyPath);
    // PATH names an empty directory, so neither helper program can be found; the scope restores
    // PATH when the test ends.
    const testsupport::ScopedEnvironment path("PATH", emptyPath.string());
    OpenWindow();
    PromptAnswerer answerer(*window);
    answerer.Queue(L"btn_ok");
    Click(L"btn_agreement");
    ASSERT_TRUE(PumpUntil([&] { return answerer.seen.size() == 1 && window->OpenPrompt() == nullptr; }));
    EXPECT_EQ(answerer.seen[0].text, L"无法打开用户协议。没有找到打开程序 xdg-open，请安装 xdg-utils。");

    Click(L"btn_free");
    // btn_select is clickable only once the panel has laid it out.
    ASSERT_TRUE(PumpUntil([&] { return !window->FindControl(L"btn_select")->GetPos().IsEmpty(); }));
    answerer.Queue(L"btn_ok");
    Click(L"btn_select");
    ASSERT_TRUE(PumpUntil([&] { return answerer.seen.size() == 2 && window->OpenPrompt() == nullptr; }));
    EXPECT_EQ(answerer.seen[1].text, L"无法打开目录选择。没有找到目录选择程序 zenity，请安装 zenity。");
    EXPECT_EQ(answerer.seen[1].title, L"提示信息");
}

// Silent mode without a network gives up by itself: the eleventh automatic retry closes the
// window with the reason. The timers run on the tick seam, fast, as no prompt waits for anyone.
TEST_F(MainDlgTest, SilentModeWithoutNetworkGivesUpAfterTenRetries)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    for (const char* source : {"update-https", "update", "update2"}) {
        // All three configuration sources answer 503, so every fetch fails.
        options.faults[source].status = 503;
    }
    StartDeployment(options);
    // The tick count is frozen and, on each pump, moved on by 50 ms, so the retry timers expire
    // without waiting real time.
    platform::FreezeTickCount(platform::GetTickCount64());
    MainApp::GetInstance()->hidden = true;
    window = std::make_unique<CMainDlg>();
    MainApp::GetInstance()->Init(window.get());
    // Only WS_POPUP and no Show: in hidden mode the window must drive itself with nothing shown.
    ASSERT_NE(window->Create(nullptr, L"安装Quellan4电脑版", platform::WS_POPUP, 0), nullptr);
    const bool closed =
        testsupport::PumpMessagesUntil([&] { return WindowClosed(); }, 60s, [] { platform::AdvanceTickCount(50); });
    // hidden and the real tick count are restored before the asserts, so a failing assert leaves
    // neither for later tests.
    MainApp::GetInstance()->hidden = false;
    platform::UseRealTickCount();

    ASSERT_TRUE(closed);
    EXPECT_TRUE(window->Outcome().finished);
    EXPECT_FALSE(window->Outcome().succeeded);
    EXPECT_NE(window->Outcome().text.find(L"code:503 type:4) after 10 retries"), std::wstring::npos)
        << platform::WideToUtf8(window->Outcome().text);
    // The first fetch and ten retries, each going through the three URLs.
    std::size_t rounds = 0;
    for (const Json::Value& request : deployment.Requests("update2")) {
        rounds += request["server"].asString().starts_with("127.0.0.1:") ? 1 : 0;
    }
    EXPECT_GE(rounds, 11u);
    EXPECT_TRUE(LauncherRuns().empty());
}

// One prompt per outage; timer 12 keeps retrying behind it, and the user's retry works.
TEST_F(MainDlgTest, NetworkOutagePromptsOnceWhileTheTimerRetries)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    for (const char* source : {"update-https", "update", "update2"}) {
        options.faults[source].status = 503;
    }
    StartDeployment(options);
    OpenWindow();
    PromptAnswerer answerer(*window);
    // Sums the requests over the three configuration sources.
    auto configRequests = [&] {
        std::size_t count = 0;
        for (const char* source : {"update-https", "update", "update2"}) {
            count += deployment.Requests(source).size();
        }
        return count;
    };
    std::size_t firstRound = 0;
    // Held open until the retry timer has gone round once more behind the prompt.
    answerer.Queue(L"btn_ok", [&] {
        if (firstRound == 0) {
            firstRound = configRequests();
        }
        if (configRequests() < 2 * firstRound) {
            return false;
        }
        for (const char* source : {"update-https", "update", "update2"}) {
            deployment.SetSwitch(source, "{}");
        }
        return true;
    });
    Click(L"btn_install");
    // 90 seconds, since the answer waits for a whole extra retry round.
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }, 90s));
    EXPECT_TRUE(window->Outcome().succeeded);

    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, L"连接超时，请检查网络是否正常");
    EXPECT_EQ(answerer.seen[0].okText, L"重试");
    EXPECT_EQ(answerer.seen[0].code, L"code:503 type:4");
    EXPECT_FALSE(answerer.seen[0].cancelShown);
}

TEST_F(MainDlgTest, DamagedPackageOffersAnotherDownloadOrQuits)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    // With the published Md5 replaced, the downloaded package cannot pass the whole-file check and
    // is taken as damaged.
    options.configOverrides["Md5"] = "00000000000000000000000000000000";
    StartDeployment(options);
    OpenWindow();
    PromptAnswerer answerer(*window);
    // The first prompt asks to download again, the second to quit.
    answerer.Queue(L"btn_ok");
    answerer.Queue(L"btn_cancel");
    Click(L"btn_install");
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));

    ASSERT_EQ(answerer.seen.size(), 2u);
    for (const SeenPrompt& prompt : answerer.seen) {
        EXPECT_EQ(prompt.text, L"文件已损坏，请重新下载！");
        EXPECT_EQ(prompt.okText, L"重新下载");
        EXPECT_EQ(prompt.cancelText, L"退出安装");
    }
    EXPECT_TRUE(LauncherRuns().empty());
    // The damaged file was not taken for a finished download the second time.
    EXPECT_EQ(deployment.Requests("update-https").size(), 2u);
    std::uint64_t served = 0;
    for (const Json::Value& request : deployment.RequestLog()) {
        served += request["path"].asString() == "/tvinstaller.exe" ? request["bytes"].asUInt64() : 0;
    }
    // The full package was served once per round, twice in all, so the second round did not reuse
    // the damaged file.
    EXPECT_EQ(served, 2 * deployment.Info().packageSize);
}

// Spare addresses that answer every range with the right length and wrong bytes cost a block
// each, not the install: without the block list the whole-file check would offer "download
// again" and the same mirrors would take part again, round after round.
TEST_F(MainDlgTest, LyingMirrorsAreDroppedAndTheInstallCompletes)
{
    StartDeployment();
    for (const char* mirror : {"mirror1", "mirror2", "mirror3"}) {
        // Every range from each mirror comes back with the right length and wrong bytes.
        deployment.SetSwitch(mirror, R"({"lie": {"every": 1}})");
    }
    OpenWindow();
    PromptAnswerer answerer(*window);
    // Only a guard: no prompt is expected, but a cancel lets an unexpected one end the run instead
    // of waiting.
    answerer.Queue(L"btn_cancel");
    Click(L"btn_install");
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));

    EXPECT_TRUE(answerer.seen.empty()) << platform::WideToUtf8(answerer.seen[0].text);
    EXPECT_TRUE(window->Outcome().succeeded);
    EXPECT_EQ(LauncherRuns().size(), 1u);
    std::uint64_t served = 0;
    std::uint64_t fromMirrors = 0;
    for (const Json::Value& request : deployment.RequestLog()) {
        if (request["path"].asString() != "/tvinstaller.exe") {
            continue;
        }
        served += request["bytes"].asUInt64();
        fromMirrors += request["source"].asString().rfind("mirror", 0) == 0 ? request["bytes"].asUInt64() : 0;
    }
    EXPECT_GT(fromMirrors, 0u) << "the mirrors took part";
    // 1310720 bytes is 1.25 MiB; served bytes may exceed the package by at most one block per
    // lying mirror.
    constexpr std::uint64_t kBlock = 1310720;
    EXPECT_LE(served, deployment.Info().packageSize + 3 * kBlock) << "at most a block per lying mirror again";
}

// A package that fails is no install: the window says so and offers to install again; an answer
// that cannot be verified on any path is said as such, not as a network outage.
TEST_F(MainDlgTest, AFailedInstallAndAnUnverifiedConfigurationAreSaidAsSuch)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    // The package exits with 3, which the prompt reports as "code:3 type:2".
    options.packageExitCode = 3;
    StartDeployment(options);
    OpenWindow();
    {
        PromptAnswerer answerer(*window);
        answerer.Queue(L"btn_cancel");
        Click(L"btn_install");
        ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, L"安装失败，请重新安装！");
        EXPECT_EQ(answerer.seen[0].okText, L"重新安装");
        EXPECT_EQ(answerer.seen[0].code, L"code:3 type:2");
        EXPECT_FALSE(window->Outcome().succeeded);
        EXPECT_TRUE(LauncherRuns().empty());
    }
    // Waits up to 30000 ms for the install thread before the window and the deployment are torn
    // down for the second part.
    ASSERT_TRUE(window->FinishInstallThread(30000));
    window.reset();
    deployment.Stop();

    options = testsupport::LocalDeployment::TestOptions();
    for (const char* source : testsupport::LocalDeployment::kUpdateSources) {
        // Each update source serves an expired configuration, so no path yields an answer that
        // verifies and no download is requested.
        options.faults[source].configAttack = "expired";
    }
    StartDeployment(options);
    OpenWindow();
    PromptAnswerer second(*window);
    second.Queue(L"btn_close");
    Click(L"btn_install");
    ASSERT_TRUE(PumpUntil([&] { return !second.seen.empty(); }));
    EXPECT_EQ(second.seen[0].text, L"the installer's configuration could not be verified");
    EXPECT_TRUE(deployment.Requests("download").empty());
}

TEST_F(MainDlgTest, ExistingLauncherCanBeStartedDirectly)
{
    const std::wstring launcher = InstallOldLauncher();
    StartDeployment();
    // The override's game id 2001 shows in the launcher's arguments and is reset after the pump.
    MainApp::GetInstance()->gameIdOverride = 2001;
    window = std::make_unique<CMainDlg>();
    // The answerer exists before OpenWindow because the overwrite question appears while the
    // window opens.
    PromptAnswerer answerer(*window);
    answerer.Queue(L"btn_cancel");
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));
    MainApp::GetInstance()->gameIdOverride = 0;

    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, L"您已经安装了TovikVarnel，是否覆盖安装？");
    EXPECT_EQ(answerer.seen[0].okText, L"覆盖安装");
    EXPECT_EQ(answerer.seen[0].cancelText, L"直接启动");
    EXPECT_FALSE(answerer.seen[0].closeShown);
    const std::vector<Json::Value> runs = LauncherRuns();
    EXPECT_EQ(runs[0]["program"].asString(), (sandbox_.Root() / "d" / "Games" / "Old" / "TovikLauncher.exe").string());
    EXPECT_EQ(runs[0]["args"], JsonArray({"-i", "2001", "-d"}));
    // Starting the installed launcher directly fetches no configuration.
    EXPECT_EQ(deployment.Requests("update-https").size(), 0u);
}

TEST_F(MainDlgTest, ExistingLauncherCanBeInstalledOverFromTheDirectoryPanel)
{
    InstallOldLauncher();
    StartDeployment();
    window = std::make_unique<CMainDlg>();
    PromptAnswerer answerer(*window);
    // btn_ok, to overwrite, opens the directory panel on the installed launcher's folder rather
    // than installing.
    answerer.Queue(L"btn_ok");
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return window->FindControl(L"about_free")->IsVisible(); }));
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(window->FindControl(L"edit_input")->GetText(), L"D:\\Games\\Old");
    EXPECT_FALSE(WindowClosed());
    EXPECT_TRUE(LauncherRuns().empty());
}

// "vn" installs never overwrite an installed launcher: the panel proposes a fresh sibling.
TEST_F(MainDlgTest, VnModeOpensThePanelOnAFreshSiblingOfTheInstalledLauncher)
{
    InstallOldLauncher();
    StartDeployment();
    // vnMode is set before opening and reset once the panel shows.
    MainApp::GetInstance()->vnMode = true;
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return window->FindControl(L"about_free")->IsVisible(); }));
    MainApp::GetInstance()->vnMode = false;

    // The proposed sibling is D:\Games\TovikVarnel followed by this process's id, so it cannot be
    // the installed launcher's folder.
    EXPECT_EQ(window->FindControl(L"edit_input")->GetText(),
              L"D:\\Games\\TovikVarnel" + std::to_wstring(platform::GetCurrentProcessId()));
    EXPECT_TRUE(dynamic_cast<SkinUI::COptionUI*>(window->FindControl(L"opt_agree"))->IsSelected());
    EXPECT_EQ(window->OpenPrompt(), nullptr);
}

// Quitting while the package installs leaves a whole installation, and no launcher started
// against the user's wish.
TEST_F(MainDlgTest, QuittingDuringTheInstallFinishesItWithoutStartingTheLauncher)
{
    StartDeployment();
    OpenWindow();
    Click(L"btn_install");
    // The close request is sent only once the bubble reads the installing text, so it lands
    // mid-install.
    ASSERT_TRUE(PumpUntil([&] { return window->FindControl(L"lb_tip1")->GetText() == L"安装中"; }));
    PromptAnswerer answerer(*window);
    answerer.Queue(L"btn_ok");
    platform::DeliverCloseRequest(window->GetHWND());
    ASSERT_TRUE(PumpUntil([&] { return WindowClosed(); }));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, L"是否退出安装？");
    // The window is closed, but the install thread must still finish within 30000 ms and leave the
    // launcher in place.
    EXPECT_TRUE(window->FinishInstallThread(30000));

    const fs::path installed = sandbox_.Root() / "d" / "Tovik网络" / "TovikVarnel";
    EXPECT_TRUE(fs::exists(installed / "TovikLauncher.exe"));
    EXPECT_FALSE(fs::exists(installed / "tvinstaller.exe"));
    EXPECT_FALSE(window->Outcome().finished);
    EXPECT_TRUE(LauncherRuns().empty());
}

}  // namespace
