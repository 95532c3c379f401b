#pragma once

#include <string>
#include <vector>

// The installer process from its command line to its exit code: a single running installer,
// the options applied to the application object, the installer window (never shown in silent
// mode), the message loop, and the teardown in order. Main thread only, once per process.
//
// Exit codes: 0 for a finished install (or a window the user closed); 1 for a silent install
// that failed, or when the window is needed and no display answers; 2 when another installer
// is already running. A script that ran it must never take a failure for success.
class InstallerProgram {
public:
    static constexpr const wchar_t* kSingleInstanceName = L"tvvn_install_20170309";
    static constexpr int kSilentFailureExitCode = 1;
    static constexpr int kNoDisplayExitCode = 1;
    static constexpr int kAlreadyRunningExitCode = 2;

    // `arguments` without the program name.
    static int Run(const std::vector<std::wstring>& arguments);

private:
    // The parser's complaint, or empty.
    static std::wstring ApplyOptions(const std::vector<std::wstring>& arguments);
    static void TellAlreadyRunning();
    // False (after saying why on standard error) when a window is needed and no one can see it.
    static bool WindowCanBeSeen(const std::wstring& optionProblem);
};
