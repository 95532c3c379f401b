#pragma once

#include <string>

// What a test does to an X server from the outside, as a person at its screen would: click
// through the server's test extension and take a picture of the whole screen. Each call opens
// its own connection to `displayName` (for example ":97") and closes it again.
namespace platform {

// Moves the pointer to the screen point in device pixels, presses and releases the left button.
bool X11ClickAt(const std::string& displayName, int x, int y);
// Writes the root window as a PNG.
bool X11CaptureScreen(const std::string& displayName, const std::string& pngPath);

}  // namespace platform
