#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LastError.h"
#include "platform/Wait.h"

namespace platform {

inline constexpr std::uint32_t kProcessTerminate = 0x0001;
inline constexpr std::uint32_t kProcessVmRead = 0x0010;
inline constexpr std::uint32_t kProcessQueryInformation = 0x0400;
inline constexpr std::uint32_t kProcessSynchronize = 0x00100000;
inline constexpr std::uint32_t kProcessAllAccess = 0x001FFFFF;

// The image is not a program this machine can run.
inline constexpr ErrorCode kErrorBadExeFormat = 193;

struct ChildExitState;

// A handle to a running or ended process. Destroying it closes the handle; the process goes
// on. Every process this program starts is reaped when it ends (ChildProcessTable). The
// handle belongs to the caller that created or opened it (through the std::unique_ptr) and
// is used by one thread at a time; handles of the same process on other threads are
// independent.
class Process {
public:
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    std::uint32_t Id() const { return processId_; }

    // kWaitObject0 once the process has ended, kWaitTimeout after `timeoutMs` (kInfinite waits
    // for ever), kWaitFailed with the last error set.
    WaitResult Wait(std::uint32_t timeoutMs);

    // kStillActive while the process runs. Then, for a process this program started, its exit
    // status (8 bits on this platform), the code given to Terminate, or 128 + the signal that
    // ended it; for any other process the code given to Terminate through this handle, or 0.
    bool GetExitCode(std::uint32_t* exitCode);

    // Ends the process at once (SIGKILL), not its children. Fails with 5 when this user may not
    // signal it. True when it had already ended.
    bool Terminate(std::uint32_t exitCode);

    // The image of the running process as a system path; empty with the last error set when it
    // cannot be read (5) or the process has ended (6).
    std::wstring ModuleFileName();

private:
    friend struct ProcessFactory;

    Process(int processId, int processDescriptor, std::shared_ptr<ChildExitState> child);
    bool HasEnded(int timeoutMs);

    std::uint32_t processId_;
    int processDescriptor_;
    std::shared_ptr<ChildExitState> child_;
    std::uint32_t terminateCode_ = 0;
};

// Starts a program as CreateProcess does with no inheritance and no creation flags. The image
// is `application` when given, else the first token of `commandLine`; either way a system path
// ("C:\x\tvinstaller.exe"), made executable for its owner when it is not. The program gets the
// arguments of `commandLine` split by the Windows rules, program name first, as written (paths
// in them stay system paths), and this process's environment. `currentDirectory` (a system
// path) is inherited when empty. It runs in a session of its own, so that it outlives this
// program and its terminal.
// Returns null with the last error set: 2/3 for a missing image or directory, 5 when it may
// not be run, 193 when it is no program.
std::unique_ptr<Process> CreateProcess(std::wstring_view application, std::wstring_view commandLine,
                                       std::wstring_view currentDirectory = {});

// Opens a process by id. Fails with 87 when no such process exists, and with 5 when
// `access` asks for kProcessTerminate and this user may not signal it.
std::unique_ptr<Process> OpenProcess(std::uint32_t access, std::uint32_t processId);

// A host program the platform starts for itself (desktop helpers), named by host paths.
struct HostProgramLaunch {
    std::string program;
    std::vector<std::string> arguments;  // argv, program name first
    int outputDescriptor = -1;           // becomes the program's stdout when not -1
};

// Starts it with stdin from /dev/null; null with the last error set on failure.
std::unique_ptr<Process> StartHostProgram(const HostProgramLaunch& launch);

}  // namespace platform
