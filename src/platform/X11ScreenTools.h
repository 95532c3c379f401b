#pragma once

#include <string>
#include <vector>

// What a test does to an X server from the outside, as a person or a window manager at its
// screen would: click and type through the server's test extension, look at selections and
// windows, ask a window to close, and take a picture of the whole screen. Each call opens
// its own connection to `displayName` (for example ":97") and closes it again.
namespace platform {

// Moves the pointer to the screen point in device pixels, presses and releases a button
// (1 left, 2 middle).
bool X11ClickAt(const std::string& displayName, int x, int y, unsigned button = 1);
// Presses the keys of a chord in order and releases them in reverse: {"Control_L", "v"},
// {"Shift_L", "End"}, {"N"}. Names are X keysym names. False when one has no key.
bool X11PressKeys(const std::string& displayName, const std::vector<std::string>& keysymNames);
// The window that owns a selection ("CLIPBOARD", "PRIMARY"); 0 when none does.
unsigned long X11SelectionOwner(const std::string& displayName, const std::string& selection);
// The top-level window whose _NET_WM_NAME is `utf8Name`; 0 when there is none.
unsigned long X11FindWindowByName(const std::string& displayName, const std::string& utf8Name);
// Asks the window to close as a window manager does: WM_PROTOCOLS with WM_DELETE_WINDOW.
bool X11SendDeleteWindow(const std::string& displayName, unsigned long window);
// Writes the root window as a PNG.
bool X11CaptureScreen(const std::string& displayName, const std::string& pngPath);

}  // namespace platform
