/*
 * Runs one installer process. The options are parsed into MainApp fields, and a display check and
 * a named mutex guard the start. The window is then created and the message loop runs until the
 * window posts quit. After the loop, the install thread gets a grace period, the skin archive and
 * services are released, and the window's outcome decides the silent result line and the exit
 * code. Only a hidden run turns a failed outcome into a non-zero exit; a visible run returns the
 * loop's quit code.
 */
#include "app/InstallerProgram.h"

#include <memory>

#include "app/MainApp.h"
#include "app/MainDlg.h"
#include "app/MsgBoxDlg.h"
#include "app/SilentConsole.h"
#include "app/StringResources.h"
#include "logger/Log.h"
#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/DisplayTypes.h"
#include "platform/LastError.h"
#include "platform/MessageLoop.h"
#include "platform/NamedMutex.h"
#include "text/StringUtils.h"
#include "uitoolkit/SkinResources.h"
#include "util/CommandLine.h"

namespace {

constexpr std::uint32_t kAlreadyExists = 183;
constexpr const wchar_t* kProgramName = L"vnminiinstall";
// A user who quits during the install still gets a whole installation (without the launcher
// started).
constexpr std::uint32_t kInstallThreadGraceMs = 30000;

}  // namespace

std::wstring InstallerProgram::ApplyOptions(const std::vector<std::wstring>& arguments)
{
    // The parser expects a program name first. The pointers refer into `arguments`, which outlives
    // commandLine.
    std::vector<const wchar_t*> argv{kProgramName};
    for (const std::wstring& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const CommandLine commandLine(static_cast<int>(argv.size()), argv.data());
    MainApp* app = MainApp::GetInstance();
    std::wstring value;
    if (commandLine.GetValue(L'i', value)) {
        // The value is parsed as 64-bit and then cast to 32-bit, so numbers out of range keep only
        // their low 32 bits instead of being refused.
        app->gameIdOverride = static_cast<int>(static_cast<std::int32_t>(ToInt64(value)));
    }
    if (commandLine.Has(L'h')) {
        app->hidden = true;
    }
    if (commandLine.GetValue(L'r', value)) {
        // Any non-zero number turns the launcher start on and 0 turns it off. Without -r the
        // default stays.
        app->startLauncher = ToInt64(value) != 0;
    }
    if (commandLine.GetValue(L'p', value)) {
        app->installPathArg = value;
    }
    if (commandLine.Has(L'v')) {
        app->vnMode = true;
    }
    // Options already applied stay applied even when the parser complains. Run uses the complaint
    // only to explain a missing display.
    return commandLine.GetStatus() == CommandLine::kParsed ? std::wstring() : commandLine.Message();
}

bool InstallerProgram::WindowCanBeSeen(const std::wstring& optionProblem)
{
    // A hidden run needs no display, so it always passes this check.
    if (MainApp::GetInstance()->hidden || !platform::NoDisplayAnswered()) {
        return true;
    }
    std::wstring text = L"no display answers (is DISPLAY set?), so the installer window cannot be shown; run with -h "
                        L"to install without it";
    if (!optionProblem.empty()) {
        text += L" (the command line was not understood: " + optionProblem + L")";
    }
    // Says why on standard error, and Run then exits with kNoDisplayExitCode.
    SilentConsole(false).Result(false, text);
    return false;
}

void InstallerProgram::TellAlreadyRunning()
{
    if (MainApp::GetInstance()->hidden) {
        SilentConsole(false).Result(false, L"another installer is already running");
        return;
    }
    auto* box = new CMsgBoxDlg(L"您已经运行了一个Varnel安装程序。", L"提示信息", L"");
    box->Open(nullptr);
    if (SkinUI::CControlUI* cancelBox = box->FindControl(L"hlt_btn_0")) {
        cancelBox->SetVisible(false);
    }
    box->RunModal();
}

int InstallerProgram::Run(const std::vector<std::wstring>& arguments)
{
    const std::wstring optionProblem = ApplyOptions(arguments);
    MainApp* app = MainApp::GetInstance();
    if (!WindowCanBeSeen(optionProblem)) {
        return kNoDisplayExitCode;
    }

    // The mutex is held until Run returns, which keeps later instances out for the whole run. A
    // failed Create gives null and is not taken for a second instance.
    const std::unique_ptr<platform::NamedMutex> singleInstance = platform::NamedMutex::Create(kSingleInstanceName);
    if (singleInstance && platform::GetLastError() == kAlreadyExists) {
        TellAlreadyRunning();
        return kAlreadyRunningExitCode;
    }

    auto window = std::make_unique<CMainDlg>();
    // The flag is true only for a hidden run whose standard error is a terminal.
    auto console = std::make_unique<SilentConsole>(app->hidden && platform::StandardErrorIsTerminal());
    // A raw pointer is kept because ownership moves into the window. The final result is written
    // through it after the loop, before window.reset().
    SilentConsole* silentConsole = console.get();
    window->SetSilentConsole(std::move(console));
    // The shared services are started before the window is created.
    app->Init(window.get());

    window->Create(nullptr, resources::LoadString(resources::kCaption),
                   platform::WS_POPUP | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX, 0);
    window->Centre();
    if (!app->hidden) {
        window->Show(true, true);
    }

    platform::MSG message;
    // Ends when GetMessage returns 0 or less. The window's destruction posts the quit message
    // whose code becomes loopResult.
    while (platform::GetMessage(message, nullptr, 0, 0) > 0) {
        platform::TranslateMessage(message);
        platform::DispatchMessage(message);
    }
    const int loopResult = static_cast<int>(message.wParam);
    // Abandons the install phase and waits up to kInstallThreadGraceMs. A timeout is only logged,
    // and teardown continues.
    if (!window->FinishInstallThread(kInstallThreadGraceMs)) {
        VN_ERRO(L"the install was still running when the installer ended");
    }

    SkinUI::CSkinResources::Instance().ReleaseArchive();
    app->Uninit();
    // Read before window.reset(), which destroys the object holding the outcome.
    const InstallOutcome outcome = window->Outcome();
    if (app->hidden) {
        // An unfinished outcome means the loop ended without Finish having run.
        silentConsole->Result(outcome.succeeded,
                              outcome.finished ? outcome.text : L"the installer ended before the install was done");
    }
    window.reset();
    // Only a failed hidden run maps to exit code 1. A visible window that the user closed returns
    // the loop's code.
    if (app->hidden && !outcome.succeeded) {
        return kSilentFailureExitCode;
    }
    return loopResult;
}
