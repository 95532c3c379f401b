// vnmini-xdrive click X Y | capture PNGFILE
// Acts on the X server named by DISPLAY as a person at its screen would: a left click at a
// screen point (device pixels) through the server's test extension, or a picture of the whole
// screen. Exits with 1 when the server cannot be reached or the file cannot be written, and
// with 2 on a wrong command line.
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/X11ScreenTools.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::optional<int> ParseCoordinate(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

int Usage()
{
    std::cerr << "usage: vnmini-xdrive click X Y | capture PNGFILE   (on the server named by DISPLAY)\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::cerr << "vnmini-xdrive: DISPLAY is not set\n";
        return kExitUsage;
    }
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "click" && argc == 4) {
        const auto x = ParseCoordinate(argv[2]);
        const auto y = ParseCoordinate(argv[3]);
        if (!x || !y) {
            return Usage();
        }
        if (!platform::X11ClickAt(display, *x, *y)) {
            std::cerr << "vnmini-xdrive: cannot click on " << display << " (no server or no XTEST)\n";
            return kExitFailure;
        }
        return 0;
    }
    if (command == "capture" && argc == 3) {
        if (!platform::X11CaptureScreen(display, argv[2])) {
            std::cerr << "vnmini-xdrive: cannot capture " << display << " into " << argv[2] << '\n';
            return kExitFailure;
        }
        return 0;
    }
    return Usage();
}
