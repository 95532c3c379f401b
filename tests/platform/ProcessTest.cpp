#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/HelperProcess.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "support/TestHome.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Upper bound in milliseconds for every wait on a child that is expected to end.
constexpr std::uint32_t kGenerousWaitMs = 30000;

// Places a copy of a host program on the C: drive without any execute bit and returns its
// system path.
std::wstring CopyWithoutExecuteBit(const fs::path& hostProgram, const std::string& name)
{
    // C:\x is the system path of this directory, which the returned string relies on.
    const fs::path directory = testsupport::TestRoot() / "c" / "x";
    fs::create_directories(directory);
    const fs::path copy = directory / name;
    fs::copy_file(hostProgram, copy, fs::copy_options::overwrite_existing);
    // Only owner read and write remain, so the copy runs only if CreateProcess sets the execute
    // bit itself.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    return L"C:\\x\\" + std::wstring(name.begin(), name.end());
}

std::uint32_t RunToEnd(const std::wstring& commandLine, const std::wstring& currentDirectory = {})
{
    const auto process = CreateProcess({}, commandLine, currentDirectory);
    EXPECT_NE(process, nullptr) << "error " << GetLastError();
    // kStillActive as the result tells the caller the start failed, since callers compare the
    // result with expected exit codes.
    if (!process) {
        return kStillActive;
    }
    EXPECT_EQ(process->Wait(kGenerousWaitMs), kWaitObject0);
    std::uint32_t exitCode = 0;
    EXPECT_TRUE(process->GetExitCode(&exitCode));
    return exitCode;
}

std::optional<ProcessEntry> FindInSnapshot(std::uint32_t processId)
{
    // Takes a fresh snapshot on each call. The result is empty when the id is not listed.
    for (const ProcessEntry& entry : SnapshotProcesses()) {
        if (entry.processId == processId) {
            return entry;
        }
    }
    return std::nullopt;
}

// The user and group id that setpriv gives the target below.
constexpr std::uint32_t kNobody = 65534;

// The real user id from /proc/<process>/status.
std::optional<std::uint32_t> RealUserOf(const std::string& process)
{
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Uid:")) {
            // The Uid line lists the real, effective, saved and filesystem ids. stoul stops at the
            // first whitespace after the number, so only the real id is read.
            return static_cast<std::uint32_t>(std::stoul(line.substr(4)));
        }
    }
    return std::nullopt;
}

TEST(ProcessTest, ShellGetsTheSplitArgumentsAndReportsItsExitCode)
{
    fs::create_directories(testsupport::TestRoot() / "c" / "work");
    // The line is split Windows-style. "first arg" stays one word and becomes $0, a\\\"b yields
    // a\"b, and C:\x passes through unmapped. The quoted script is sh's -c argument.
    const std::uint32_t exitCode =
        RunToEnd(LR"(Z:\bin\sh -c "printf '%s|' \"$0\" \"$@\" > out.txt; exit 7" "first arg" a\\\"b C:\x)",
                 L"C:\\work");
    EXPECT_EQ(exitCode, 7u);
    std::ifstream out(testsupport::TestRoot() / "c" / "work" / "out.txt");
    std::string written;
    std::getline(out, written);
    EXPECT_EQ(written, R"(first arg|a\"b|C:\x|)");
}

TEST(ProcessTest, CopiedImageWithoutExecuteBitIsMadeExecutableAndRun)
{
    const std::wstring image = CopyWithoutExecuteBit("/bin/sh", "tvinstaller.exe");
    EXPECT_EQ(RunToEnd(image + L" -c \"exit 3\""), 3u);
    const fs::perms perms = fs::status(testsupport::TestRoot() / "c" / "x" / "tvinstaller.exe").permissions();
    // Execute is added for the owner only; group and others stay without it.
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(perms & (fs::perms::group_exec | fs::perms::others_exec), fs::perms::none);
}

TEST(ProcessTest, StartFailuresReportWindowsCodes)
{
    const fs::path notAProgram = testsupport::TestRoot() / "c" / "x" / "data.exe";
    fs::create_directories(notAProgram.parent_path());
    // A file with an .exe name whose content is not a host program.
    std::ofstream(notAProgram) << "MZ this is no program for this machine";
    // The rows cover: a missing file in an existing and in a missing directory, and an application
    // name that takes precedence over a valid command line. They also cover a non-program, a
    // directory, a relative path, a missing working directory and an empty command line.
    const struct {
        const wchar_t* application;
        const wchar_t* commandLine;
        const wchar_t* currentDirectory;
        ErrorCode expected;
    } cases[] = {
        {L"", L"C:\\x\\missing.exe /S", L"", kErrorFileNotFound},
        {L"", L"C:\\no-dir\\missing.exe", L"", kErrorPathNotFound},
        {L"C:\\x\\missing.exe", L"Z:\\bin\\true", L"", kErrorFileNotFound},
        {L"", L"C:\\x\\data.exe", L"", kErrorBadExeFormat},
        {L"", L"C:\\x", L"", kErrorAccessDenied},
        {L"", L"relative\\x.exe", L"", kErrorPathNotFound},
        {L"", L"Z:\\bin\\true", L"C:\\no-dir", kErrorFileNotFound},
        {L"", L"", L"", kErrorInvalidParameter},
    };
    for (const auto& c : cases) {
        SetLastError(kErrorSuccess);
        // Each failure must return null and leave its own code in the last error.
        EXPECT_EQ(CreateProcess(c.application, c.commandLine, c.currentDirectory), nullptr) << c.commandLine;
        EXPECT_EQ(GetLastError(), c.expected) << c.commandLine;
    }
}

TEST(ProcessTest, ApplicationNamesTheImageAndCommandLineTheArguments)
{
    fs::create_directories(testsupport::TestRoot() / "c" / "work");
    // The application name picks the image, and the command line's first word only fills $0. That
    // first word is ignored-name, which sh echoes.
    const auto process = CreateProcess(L"Z:\\bin\\sh", L"ignored-name -c \"echo $0 > named.txt\"", L"C:\\work");
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(process->Wait(kGenerousWaitMs), kWaitObject0);
    std::ifstream out(testsupport::TestRoot() / "c" / "work" / "named.txt");
    std::string written;
    std::getline(out, written);
    EXPECT_EQ(written, "ignored-name");
}

TEST(ProcessTest, ListFindsChildByImageNameAndOpenedHandleTerminatesIt)
{
    const std::wstring image = CopyWithoutExecuteBit("/bin/sleep", "tvinstaller.exe");
    // The sleeping copy would run 60 seconds unless terminated.
    const auto child = CreateProcess({}, image + L" 60");
    ASSERT_NE(child, nullptr);
    std::uint32_t exitCode = 0;
    // A running process reports kStillActive as its exit code and times out on a zero wait.
    ASSERT_TRUE(child->GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, kStillActive);
    EXPECT_EQ(child->Wait(0), kWaitTimeout);

    const auto entry = FindInSnapshot(child->Id());
    ASSERT_TRUE(entry.has_value());
    // The snapshot names the process by the copy's own file name and system path, not by
    // /bin/sleep.
    EXPECT_EQ(entry->imageName, L"tvinstaller.exe");
    EXPECT_EQ(entry->imagePath, image);
    EXPECT_EQ(child->ModuleFileName(), image);

    // A second handle opened by id ends the process with code 9. Both handles then see it end.
    const auto opened = OpenProcess(kProcessAllAccess, child->Id());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->Terminate(9));
    EXPECT_EQ(opened->Wait(kGenerousWaitMs), kWaitObject0);
    EXPECT_EQ(child->Wait(kGenerousWaitMs), kWaitObject0);
    ASSERT_TRUE(child->GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, 9u);
    // Terminating an ended process still returns true and leaves its exit code at 9.
    EXPECT_TRUE(child->Terminate(1));
    ASSERT_TRUE(child->GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, 9u);
    // After exit the module file name is empty, with kErrorInvalidHandle as the reason.
    EXPECT_EQ(child->ModuleFileName(), L"");
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(ProcessTest, ProcessStartedByAnotherIsWaitedForAndTerminated)
{
    const fs::path pidFile = testsupport::TestRoot() / "c" / "grandchild.pid";
    fs::remove(pidFile);
    fs::create_directories(pidFile.parent_path());
    const std::wstring script =
        L"exec 2>/dev/null; /bin/sleep 60 & echo $! > p.tmp; /bin/mv p.tmp grandchild.pid; wait $!";
    const auto shell = CreateProcess({}, L"Z:\\bin\\sh -c \"" + script + L"\"", L"C:\\");
    ASSERT_NE(shell, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls for the pid file for at most 30 seconds.
    while (!fs::exists(pidFile) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(pidFile);
    std::uint32_t grandchildId = 0;
    ASSERT_TRUE(in >> grandchildId);

    // The grandchild was not started through CreateProcess, so it is reached only by id.
    const auto grandchild = OpenProcess(kProcessTerminate | kProcessSynchronize, grandchildId);
    ASSERT_NE(grandchild, nullptr);
    std::uint32_t exitCode = 0;
    ASSERT_TRUE(grandchild->GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, kStillActive);
    EXPECT_EQ(grandchild->Wait(0), kWaitTimeout);
    EXPECT_TRUE(grandchild->Terminate(5));
    EXPECT_EQ(grandchild->Wait(kGenerousWaitMs), kWaitObject0);
    ASSERT_TRUE(grandchild->GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, 5u);

    EXPECT_EQ(shell->Wait(kGenerousWaitMs), kWaitObject0);
    ASSERT_TRUE(shell->GetExitCode(&exitCode));
    // The shell exits with 128 + 9, the status a POSIX shell gives for a child killed by signal 9.
    // The handle, meanwhile, reported the 5 passed to Terminate.
    EXPECT_EQ(exitCode, 128u + 9u);
}

TEST(ProcessTest, ScriptIsListedUnderItsOwnName)
{
    const fs::path script = testsupport::TestRoot() / "c" / "x" / "TovikLauncher.exe";
    fs::create_directories(script.parent_path());
    // Blocks opening a FIFO nobody writes, without using the processor or starting children.
    std::ofstream(script) << "#!/bin/sh\nfifo=\"$(dirname \"$0\")/fifo\"\nmkfifo \"$fifo\"\nread line < \"$fifo\"\n";
    // The script is written without an execute bit, like the copied images above.
    const auto child = CreateProcess({}, L"C:\\x\\TovikLauncher.exe -i \"42\" -d");
    ASSERT_NE(child, nullptr);

    // The kernel publishes the arguments, through which the script is found, a moment after
    // the start returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto entry = FindInSnapshot(child->Id());
    // Keeps polling while the child is listed under another name. It stops once the name matches,
    // the entry disappears, or 30 seconds pass.
    while (entry && entry->imageName != L"TovikLauncher.exe" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        entry = FindInSnapshot(child->Id());
    }
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->imageName, L"TovikLauncher.exe");
    EXPECT_EQ(entry->imagePath, L"C:\\x\\TovikLauncher.exe");
    EXPECT_TRUE(child->Terminate(0));
    EXPECT_EQ(child->Wait(kGenerousWaitMs), kWaitObject0);
}

TEST(ProcessTest, EndedChildIsReapedAfterItsHandleClosedAndCannotBeOpened)
{
    auto child = CreateProcess({}, L"Z:\\bin\\true");
    ASSERT_NE(child, nullptr);
    const std::uint32_t processId = child->Id();
    // Dropping the only handle must let the ended child be reaped, so its /proc entry disappears.
    child.reset();

    const fs::path procEntry = fs::path("/proc") / std::to_string(processId);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::exists(procEntry) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(fs::exists(procEntry)) << "still a zombie";
    EXPECT_EQ(OpenProcess(kProcessAllAccess, processId), nullptr);
    // A reaped id cannot be opened, and the reason is kErrorInvalidParameter.
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(ProcessTest, ProcessOfAnotherUserCannotBeTerminated)
{
    // Without root, OpenProcess with terminate rights on process 1 must fail with access denied.
    if (RealUserOf("self") != 0u) {
        EXPECT_EQ(OpenProcess(kProcessTerminate, 1), nullptr);
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        return;
    }
    // Root may signal anything, so the target runs as nobody and the attempt is made by a
    // helper that runs as root without the capability to signal other users' processes.
    const auto target =
        CreateProcess({}, L"Z:\\usr\\bin\\setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sleep 60");
    ASSERT_NE(target, nullptr);
    const std::string targetId = std::to_string(target->Id());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The user switch happens after the start returns, so the test polls until the real uid reads
    // as nobody.
    while (RealUserOf(targetId) != kNobody && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(RealUserOf(targetId), kNobody);

    constexpr auto kHostPath = testsupport::HelperImage::HostPath;
    // Drops the kill capability from the bounding set of the helper that setpriv starts.
    const std::wstring withoutKill = L"Z:\\usr\\bin\\setpriv --bounding-set=-kill ";
    const std::wstring pid = std::to_wstring(target->Id());
    // Each helper exits with the error it hit, so RunToEnd returns that code. Opening the process
    // for termination is refused, and so is terminating through a handle opened only to wait.
    EXPECT_EQ(RunToEnd(withoutKill + testsupport::HelperCommandLine(L"open-to-terminate", pid, kHostPath)),
              kErrorAccessDenied);
    EXPECT_EQ(RunToEnd(withoutKill + testsupport::HelperCommandLine(L"terminate-through-wait-handle", pid, kHostPath)),
              kErrorAccessDenied);
    // The target survived both attempts and is then ended by its creator's own handle.
    EXPECT_EQ(target->Wait(0), kWaitTimeout);
    EXPECT_TRUE(target->Terminate(0));
    EXPECT_EQ(target->Wait(kGenerousWaitMs), kWaitObject0);
}

}  // namespace
}  // namespace platform
