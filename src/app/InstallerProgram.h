#pragma once

#include <string>
#include <vector>

// The installer process from its command line to its exit code: a single running installer,
// the options applied to the application object, the installer window (never shown in silent
// mode), the message loop, and the teardown in order. Main thread only, once per process.
//
// Exit code 0, except for a silent install that failed (1): a script that ran it must not take
// a failure for success. A second instance exits 0 at once.
class InstallerProgram {
public:
    static constexpr const wchar_t* kSingleInstanceName = L"tvvn_install_20170309";
    static constexpr int kSilentFailureExitCode = 1;

    // `arguments` without the program name.
    static int Run(const std::vector<std::wstring>& arguments);

private:
    static void ApplyOptions(const std::vector<std::wstring>& arguments);
    static void TellAlreadyRunning();
};
