/*
 * Starts, opens, waits on and ends processes through posix_spawn and process file descriptors
 * (pidfds). CreateProcess turns a system-path image and a Windows command line into a
 * SpawnRequest, SpawnSettings turns that into spawn file actions and attributes, and
 * ProcessFactory::Spawn runs it, opens a pidfd and registers the child with ChildProcessTable. The
 * ChildExitState that the table shares then answers Wait and GetExitCode for children. For
 * processes opened by id without such state, waits poll the pidfd and the exit code is whatever
 * Terminate recorded through the same handle.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ChildProcessTable.h"
#include "platform/CommandLineSplitter.h"
#include "platform/PathMapping.h"
#include "platform/ProcessList.h"
#include "platform/TextConversion.h"

extern char** environ;

namespace platform {

namespace {

// Uses the raw pidfd_open syscall; a negative result means failure with errno set, ESRCH when no
// process has that id.
int OpenProcessDescriptor(pid_t processId)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, processId, 0));
}

// ENOEXEC, the kernel refusing the file's format, becomes kErrorBadExeFormat; every other spawn
// error goes through ErrorFromErrno along with the program path.
ErrorCode ErrorFromSpawn(int errorNumber, const std::string& program)
{
    if (errorNumber == ENOEXEC) {
        return kErrorBadExeFormat;
    }
    return ErrorFromErrno(errorNumber, &program);
}

// Owner execute is what running needs; the other bits stay as they were.
bool MakeExecutable(const std::string& hostPath)
{
    struct stat status {};
    if (::stat(hostPath.c_str(), &status) != 0) {
        SetLastErrorFromErrno(&hostPath);
        return false;
    }
    // A directory or device cannot be run, so anything but a regular file fails with access denied
    // before any mode change.
    if (!S_ISREG(status.st_mode)) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    // st_mode also carries the file type, so only its low twelve bits go back to chmod with owner
    // execute added; for example, 0644 becomes 0744.
    if ((status.st_mode & S_IXUSR) == 0) {
        ::chmod(hostPath.c_str(), (status.st_mode & 07777) | S_IXUSR);
    }
    return true;
}

// Everything Spawn needs, in host terms: arguments is the argv with the program name first, an
// empty workingDirectory keeps this process's directory, and an outputDescriptor of -1 keeps this
// process's stdout.
struct SpawnRequest {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    bool inputFromNull = false;
    int outputDescriptor = -1;
};

// Owns the spawn file actions and attributes built from one request and destroys both with it;
// copying is deleted so that each is destroyed only once.
class SpawnSettings {
public:
    explicit SpawnSettings(const SpawnRequest& request)
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        if (!request.workingDirectory.empty()) {
            ::posix_spawn_file_actions_addchdir_np(&actions_, request.workingDirectory.c_str());
        }
        if (request.inputFromNull) {
            ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        // This dup2 is queued before the closefrom below, so the output descriptor, which may lie
        // above 2, is copied onto stdout before the child closes every descriptor above stderr.
        if (request.outputDescriptor >= 0) {
            ::posix_spawn_file_actions_adddup2(&actions_, request.outputDescriptor, STDOUT_FILENO);
        }
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);

        // The child starts with no signal blocked and every signal at its default action, whatever
        // this process blocks or ignores, and SETSID puts it in a new session.
        sigset_t signals;
        sigemptyset(&signals);
        ::posix_spawnattr_setsigmask(&attributes_, &signals);
        sigfillset(&signals);
        ::posix_spawnattr_setsigdefault(&attributes_, &signals);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }

    ~SpawnSettings()
    {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }

    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

// The only way to build a Process, since its constructor is private and this factory is its
// friend.
struct ProcessFactory {
    static std::unique_ptr<Process> Make(int processId, int processDescriptor, std::shared_ptr<ChildExitState> child)
    {
        return std::unique_ptr<Process>(new Process(processId, processDescriptor, std::move(child)));
    }

    static std::unique_ptr<Process> Spawn(const SpawnRequest& request)
    {
        // The pointers borrow request's strings, which outlive the posix_spawn call, and the array
        // ends with the null that argv requires.
        std::vector<char*> argv;
        for (const std::string& argument : request.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);

        const SpawnSettings settings(request);
        pid_t processId = 0;
        const int error = ::posix_spawn(&processId, request.program.c_str(), settings.Actions(),
                                        settings.Attributes(), argv.data(), environ);
        // posix_spawn returns its error number instead of setting errno.
        if (error != 0) {
            SetLastError(ErrorFromSpawn(error, request.program));
            return nullptr;
        }
        // Before the reaper may free the id.
        const int descriptor = OpenProcessDescriptor(processId);
        // Watch registers the child with ChildProcessTable, and the state it returns is what Wait
        // and GetExitCode consult from then on.
        return Make(processId, descriptor, ChildProcessTable::Instance().Watch(processId));
    }
};

Process::Process(int processId, int processDescriptor, std::shared_ptr<ChildExitState> child)
    : processId_(static_cast<std::uint32_t>(processId)), processDescriptor_(processDescriptor), child_(std::move(child))
{
}

Process::~Process()
{
    if (processDescriptor_ >= 0) {
        ::close(processDescriptor_);
    }
}

// A pidfd becomes readable once its process ends. poll is retried after EINTR with the full
// timeout; a negative timeout waits forever and 0 returns at once.
bool Process::HasEnded(int timeoutMs)
{
    pollfd entry{processDescriptor_, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&entry, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

WaitResult Process::Wait(std::uint32_t timeoutMs)
{
    // For a child, waiting is done on the condition variable of the shared exit state rather than
    // on the pidfd.
    if (child_) {
        std::unique_lock lock(child_->mutex);
        return WaitOnCondition(child_->ended, lock, timeoutMs, [this] { return child_->hasEnded; });
    }
    if (processDescriptor_ < 0) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    // poll takes an int, so finite timeouts are clamped; for example, 3000000000 ms becomes
    // 2147483647.
    const int pollTimeout =
        timeoutMs == kInfinite ? -1 : static_cast<int>(std::min<std::uint32_t>(timeoutMs, INT32_MAX));
    return HasEnded(pollTimeout) ? kWaitObject0 : kWaitTimeout;
}

bool Process::GetExitCode(std::uint32_t* exitCode)
{
    // Only a child has a real exit status; for any other process, terminateCode_ stays 0 unless
    // Terminate succeeded through this handle.
    if (child_) {
        std::lock_guard lock(child_->mutex);
        *exitCode = child_->hasEnded ? child_->exitCode : kStillActive;
        return true;
    }
    *exitCode = HasEnded(0) ? terminateCode_ : kStillActive;
    return true;
}

bool Process::Terminate(std::uint32_t exitCode)
{
    if (processDescriptor_ < 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // For a child that has already ended this succeeds without a signal; otherwise the code is
    // stored in the shared state under its lock before SIGKILL is sent.
    if (child_) {
        std::lock_guard lock(child_->mutex);
        if (child_->hasEnded) {
            return true;
        }
        child_->terminateCode = exitCode;
    }
    // Signalling through the pidfd reaches the process the descriptor was opened for. ESRCH means
    // it has already ended, which counts as success.
    if (::syscall(SYS_pidfd_send_signal, processDescriptor_, SIGKILL, nullptr, 0) != 0) {
        if (errno == ESRCH) {
            return true;
        }
        SetLastErrorFromErrno();
        return false;
    }
    terminateCode_ = exitCode;
    return true;
}

std::wstring Process::ModuleFileName()
{
    const auto image = ProcessImageHostPath(processId_);
    if (processDescriptor_ < 0 || HasEnded(0)) {
        SetLastError(kErrorInvalidHandle);
        return {};
    }
    // Any error that ProcessImageHostPath set is replaced by 5 here.
    if (!image) {
        SetLastError(kErrorAccessDenied);
        return {};
    }
    return ToSystemPath(*image);
}

std::unique_ptr<Process> CreateProcess(std::wstring_view application, std::wstring_view commandLine,
                                       std::wstring_view currentDirectory)
{
    const std::vector<std::wstring> arguments = SplitCommandLine(commandLine);
    // With no application, the first command-line token is the image; for example, `C:\x\a.exe /S`
    // gives the image C:\x\a.exe and the argv C:\x\a.exe, /S.
    const std::wstring image = !application.empty() ? std::wstring(application)
                               : arguments.empty()   ? std::wstring()
                                                     : arguments.front();
    if (image.empty()) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    SpawnRequest request;
    const auto program = ToHostPath(image);
    // A failed path mapping keeps the last error from ToHostPath, and a failed stat in
    // MakeExecutable keeps its errno-derived error.
    if (!program || !MakeExecutable(*program)) {
        return nullptr;
    }
    request.program = *program;
    if (!currentDirectory.empty()) {
        const auto directory = ToHostPath(currentDirectory);
        if (!directory) {
            return nullptr;
        }
        request.workingDirectory = *directory;
    }
    for (const std::wstring& argument : arguments) {
        request.arguments.push_back(WideToUtf8(argument));
    }
    // When only the application was given, the image becomes argv[0], so the program still
    // receives its own name.
    if (request.arguments.empty()) {
        request.arguments.push_back(WideToUtf8(image));
    }
    return ProcessFactory::Spawn(request);
}

std::unique_ptr<Process> OpenProcess(std::uint32_t access, std::uint32_t processId)
{
    const auto pid = static_cast<pid_t>(processId);
    // Id 0 and ids that turn negative as pid_t (from 0x80000000 upward) are rejected.
    if (processId == 0 || pid < 0) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    const int descriptor = OpenProcessDescriptor(pid);
    if (descriptor < 0) {
        SetLastError(errno == ESRCH ? kErrorInvalidParameter : ErrorFromErrno(errno));
        return nullptr;
    }
    // kill with signal 0 tests permission without sending anything; only EPERM denies access,
    // since the pidfd already holds the process.
    if ((access & kProcessTerminate) != 0 && ::kill(pid, 0) != 0 && errno == EPERM) {
        ::close(descriptor);
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    // Whatever ChildProcessTable::Find returns for the id becomes the handle's exit state; without
    // one, waits and exit codes fall back to the pidfd.
    return ProcessFactory::Make(pid, descriptor, ChildProcessTable::Instance().Find(pid));
}

// Uses the host program and argv as given, with no path mapping, no MakeExecutable step and the
// inherited working directory.
std::unique_ptr<Process> StartHostProgram(const HostProgramLaunch& launch)
{
    SpawnRequest request;
    request.program = launch.program;
    request.arguments = launch.arguments;
    request.inputFromNull = true;
    request.outputDescriptor = launch.outputDescriptor;
    return ProcessFactory::Spawn(request);
}

}  // namespace platform
