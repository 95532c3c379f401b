#include "platform/FolderBrowser.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

std::string ReadAll(int descriptor)
{
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::vector<std::string> ChooserArguments(const std::string& program, std::wstring_view title,
                                          std::wstring_view initialFolder)
{
    std::vector<std::string> arguments = {program, "--file-selection", "--directory", "--title=" + WideToUtf8(title)};
    if (initialFolder.empty()) {
        return arguments;
    }
    if (const auto hostFolder = ToHostPath(initialFolder)) {
        // The trailing slash makes zenity open the folder itself rather than select it in its parent.
        arguments.push_back("--filename=" + *hostFolder + (hostFolder->ends_with('/') ? "" : "/"));
    }
    return arguments;
}

}  // namespace

std::wstring BrowseForFolder(std::wstring_view title, std::wstring_view initialFolder)
{
    const auto chooser = FindProgramOnPath("zenity");
    if (!chooser) {
        return {};
    }
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    const auto process = StartHostProgram({*chooser, ChooserArguments(*chooser, title, initialFolder), pipeEnds[1]});
    ::close(pipeEnds[1]);
    std::string answer = process ? ReadAll(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);

    std::uint32_t exitCode = 1;
    if (!process || process->Wait(kInfinite) != kWaitObject0 || !process->GetExitCode(&exitCode) || exitCode != 0) {
        return {};
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    return answer.empty() ? std::wstring() : ToSystemPath(answer);
}

}  // namespace platform
