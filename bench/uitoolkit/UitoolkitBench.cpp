// Measures the toolkit on the headless display with the installer's own skin:
//   uitoolkit_bench              median time of a full frame (layout and paint of the whole
//                                installer window) over many frames, and the median time
//                                from starting a process to its first painted frame
//   uitoolkit_bench --first-frame <file>
//                                (the child of the second measurement) opens the window and
//                                writes the monotonic time of its first frame to <file>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/DisplayWindows.h"
#include "platform/Environment.h"
#include "platform/MessageLoop.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "uitoolkit/SkinWindowBase.h"

namespace {

using Clock = std::chrono::steady_clock;

// The installer window built from the skin file InstallPackages.xml under the window class name
// InstallPackages; both measurements use it.
class InstallerWindow : public SkinUI::CSkinWindowBase {
public:
    std::wstring WindowClassName() const override { return L"InstallPackages"; }
    std::wstring SkinFolder() const override { return L"no use"; }
    std::wstring SkinFile() const override { return L"InstallPackages.xml"; }
};

// Takes its copy by value, so sorting leaves the caller's vector alone. With an even count it
// returns the upper middle value, e.g. four values give the one at index 2. It needs at least one
// value.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The flag is set by a handler while a message is dispatched; the loop also ends when GetMessage
// returns 0 or less.
void RunMessagesUntil(bool& done)
{
    platform::MSG message;
    while (!done && platform::GetMessage(message, nullptr, 0, 0) > 0) {
        platform::DispatchMessage(message);
    }
}

class FirstFrameWindow : public InstallerWindow {
public:
    bool painted = false;

protected:
    // Paints on WM_PAINT itself so that it can flag that a frame was drawn; every other message
    // goes to the base window.
    SkinUI::LRESULT CustomMessage(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam,
                                  bool& handled) override
    {
        if (message == platform::WM_PAINT) {
            paintManager_.Paint();
            painted = true;
            handled = true;
            return 0;
        }
        return InstallerWindow::CustomMessage(message, wParam, lParam, handled);
    }
};

// Runs in the child process. It shows the window, pumps messages until the first paint, and only
// then writes the steady clock's nanosecond count to the file. The parent subtracts its own start
// time from that count.
int FirstFrame(const std::string& outputPath)
{
    FirstFrameWindow window;
    window.Create(nullptr, L"安装Quellan4电脑版", platform::WS_POPUP | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX, 0);
    window.Centre();
    window.Show(true, true);
    RunMessagesUntil(window.painted);
    // The parent compares this count with its own steady_clock reading, so the result depends on
    // both processes sharing the clock's epoch.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    std::ofstream(outputPath) << now << "\n";
    return 0;
}

// Times only layout and rendering into a Frame, not the message loop; NeedUpdate before each
// Render marks the window for update, so each sample is a full frame.
double FrameMilliseconds(int frames)
{
    InstallerWindow window;
    window.Create(nullptr, L"bench", platform::WS_POPUP, 0);
    window.Show(true, false);
    std::vector<double> times;
    platform::Frame frame;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        window.PaintManager().NeedUpdate();
        window.PaintManager().Render(frame);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(times);
}

double StartupMilliseconds(const std::string& self, int runs)
{
    std::vector<double> times;
    // Each run reuses one file; the child's std::ofstream truncates it before writing.
    const auto output = std::filesystem::temp_directory_path() / "vnmini-first-frame.txt";
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        // The child runs this same program in --first-frame mode and gets 30000 ms to finish. If
        // it fails to start or the wait ends any other way, the whole measurement returns -1.
        auto child = platform::StartHostProgram({self, {self, "--first-frame", output.string()}, -1});
        if (!child || child->Wait(30000) != platform::kWaitObject0) {
            return -1;
        }
        long long painted = 0;
        std::ifstream(output) >> painted;
        const auto startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        // Nanoseconds from just before the child was started to its first painted frame, divided
        // by 1e6: for example, 152,000,000 ns gives 152.0 ms.
        times.push_back((painted - startNs) / 1e6);
    }
    std::filesystem::remove(output);
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    // Set first, before any window exists; a child started with --first-frame runs main again and
    // sets it too.
    platform::SetEnvironmentVariable("VNMINI_DISPLAY", "headless");
    if (argc == 3 && std::string(argv[1]) == "--first-frame") {
        return FirstFrame(argv[2]);
    }
    const int frames = 300;
    std::printf("full frame of the installer window, median of %d: %.2f ms (target 5 ms)\n", frames,
                FrameMilliseconds(frames));
    const int runs = 15;
    // The path of the running executable, so that each startup run launches this same program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("process start to first painted frame, median of %d: %.1f ms (target 150 ms)\n", runs,
                StartupMilliseconds(self, runs));
    return 0;
}
