#include "platform/HelperProcess.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/NamedMutex.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/TextConversion.h"

namespace testsupport {

namespace {

constexpr const char* kHelperFlag = "--vnmini-helper";
constexpr auto kLongestHold = std::chrono::seconds(120);

std::vector<std::string> OwnArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0')) {
        arguments.push_back(argument);
    }
    return arguments;
}

// hold-mutex <name> <marker host path>: takes the mutex, creates the marker, then waits to be
// killed (ending by itself after a while so that nothing outlives a failed test).
int HoldMutex(const std::string& name, const std::string& markerPath)
{
    const auto mutex = platform::NamedMutex::Create(platform::Utf8ToWide(name));
    if (!mutex || platform::GetLastError() != platform::kErrorSuccess) {
        return 2;
    }
    std::ofstream(markerPath) << "held";
    std::this_thread::sleep_for(kLongestHold);
    return 0;
}

// terminate <pid>: exits with the error of opening the process for termination, or of
// terminating it through a handle opened only to wait on it.
int TerminateOther(const std::string& processId, bool throughWaitHandle)
{
    const auto id = static_cast<std::uint32_t>(std::stoul(processId));
    const auto process =
        platform::OpenProcess(throughWaitHandle ? platform::kProcessSynchronize : platform::kProcessTerminate, id);
    if (!process) {
        return static_cast<int>(platform::GetLastError());
    }
    if (!throughWaitHandle) {
        return 0;
    }
    return process->Terminate(0) ? 0 : static_cast<int>(platform::GetLastError());
}

int RunRole(const std::vector<std::string>& arguments)
{
    const std::string& role = arguments.at(2);
    if (role == "hold-mutex") {
        return HoldMutex(arguments.at(3), arguments.at(4));
    }
    if (role == "open-to-terminate") {
        return TerminateOther(arguments.at(3), false);
    }
    if (role == "terminate-through-wait-handle") {
        return TerminateOther(arguments.at(3), true);
    }
    return 99;
}

const bool kRanAsHelper = [] {
    const std::vector<std::string> arguments = OwnArguments();
    if (arguments.size() >= 3 && arguments[1] == kHelperFlag) {
        std::_Exit(RunRole(arguments));
    }
    return false;
}();

}  // namespace

std::wstring HelperCommandLine(const std::wstring& role, const std::wstring& arguments, HelperImage image)
{
    const std::wstring executable = image == HelperImage::SystemPath
                                        ? platform::GetModuleFileName()
                                        : std::filesystem::read_symlink("/proc/self/exe").wstring();
    return L"\"" + executable + L"\" " + platform::Utf8ToWide(kHelperFlag) + L" " + role + L" " +
           arguments;
}

}  // namespace testsupport
