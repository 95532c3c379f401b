#include "platform/FolderBrowser.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/MessageSource.h"
#include "platform/Messages.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

// Collects the chooser's answer from its pipe while the thread's loop goes on, so windows keep
// painting and timers keep firing while the dialog is open.
class AnswerPipe : public MessageSource {
public:
    explicit AnswerPipe(int descriptor) : descriptor_(descriptor)
    {
        ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    }

    int WaitHandle() const override { return closed_ ? -1 : descriptor_; }

    void Pump() override
    {
        std::array<char, 4096> buffer{};
        while (!closed_) {
            const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
            if (count > 0) {
                text_.append(buffer.data(), static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && errno == EAGAIN) {
                return;
            }
            closed_ = true;
            PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop below
        }
    }

    bool Closed() const { return closed_; }
    const std::string& Text() const { return text_; }

private:
    int descriptor_;
    bool closed_ = false;
    std::string text_;
};

// Runs the calling thread's messages until the pipe closes. A WM_QUIT seen meanwhile ends the
// wait and is posted again for the outer loop.
std::string WaitForAnswer(int descriptor)
{
    AnswerPipe pipe(descriptor);
    AddMessageSource(pipe);
    MSG message;
    while (!pipe.Closed()) {
        if (GetMessage(message, nullptr, 0, 0) == 0) {
            RemoveMessageSource(pipe);
            PostQuitMessage(static_cast<int>(message.wParam));
            return {};
        }
        TranslateMessage(message);
        DispatchMessage(message);
    }
    RemoveMessageSource(pipe);
    return pipe.Text();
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

std::wstring BrowseForFolder(std::wstring_view title, std::wstring_view initialFolder, std::wstring* failure)
{
    const auto fail = [failure](std::wstring reason) {
        if (failure != nullptr) {
            *failure = std::move(reason);
        }
        return std::wstring();
    };
    const auto chooser = FindProgramOnPath("zenity");
    if (!chooser) {
        return fail(L"没有找到目录选择程序 zenity，请安装 zenity。");
    }
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return fail(L"目录选择程序 zenity 无法启动。");
    }
    const auto process = StartHostProgram({*chooser, ChooserArguments(*chooser, title, initialFolder), pipeEnds[1]});
    ::close(pipeEnds[1]);
    std::string answer = process ? WaitForAnswer(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);

    std::uint32_t exitCode = 1;
    if (!process || process->Wait(kInfinite) != kWaitObject0 || !process->GetExitCode(&exitCode)) {
        return fail(L"目录选择程序 zenity 无法启动。");
    }
    // zenity answers 1 for the user's cancel (and 5 for its own time-out); anything else is a
    // failure, such as no display to show on.
    constexpr std::uint32_t kChooserCancelled = 1;
    constexpr std::uint32_t kChooserTimedOut = 5;
    if (exitCode == kChooserCancelled || exitCode == kChooserTimedOut) {
        return {};
    }
    if (exitCode != 0) {
        return fail(L"目录选择程序 zenity 运行失败（退出码 " + std::to_wstring(exitCode) + L"）。");
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    if (answer.empty()) {
        return {};
    }
    std::wstring folder = ToSystemPath(answer);
    return folder.empty() ? fail(L"所选目录不在任何驱动器上。") : folder;
}

}  // namespace platform
