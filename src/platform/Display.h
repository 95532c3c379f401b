#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayClipboard.h"
#include "platform/DisplayTypes.h"

namespace platform {

// One painted picture of a window in device pixels: premultiplied ARGB, 32 bits a pixel, rows
// without padding, the layout cairo's ARGB32 image surfaces use.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// What a backend needs to know of one top-level window. Bounds are logical pixels on the
// screen; the backend multiplies them by its scale.
struct DisplayWindow {
    HWND window = nullptr;
    HWND owner = nullptr;
    RECT bounds;
    bool visible = false;
    bool minimized = false;
    bool layered = false;  // click-through companion, such as a drop shadow
    bool tooltip = false;  // a note over the owner that the window manager leaves alone
    SIZE roundCorner;      // ellipse of the rounded window region; 0,0 is rectangular
    std::wstring title;
};

// A display backend: where visible windows appear and where their input comes from. The
// window table (DisplayWindows.h) keeps the state and calls the active backend after each
// change, on the thread that owns the window. Backends report input through DisplayInput.h.
class Display {
public:
    virtual ~Display() = default;

    virtual const char* Name() const = 0;
    // Device pixels per logical pixel.
    virtual double Scale() const = 0;
    virtual RECT WorkArea() const = 0;
    // Whether click-through companions (shadows) can be shown at all.
    virtual bool SupportsLayeredWindows() const = 0;

    // Brings the backend's window in line with `state` (creating it on first use).
    virtual void Update(const DisplayWindow& state) = 0;
    virtual void Present(const DisplayWindow& state, const Frame& frame) = 0;
    virtual void Forget(HWND window) = 0;
    // Lets the user drag the window from `screenPoint` on, the button being down.
    virtual void BeginMove(const DisplayWindow& state, POINT screenPoint) = 0;
    virtual void Focus(const DisplayWindow& state) = 0;
    // Where an input method shows its composition, in client coordinates.
    virtual void SetTextInputSpot(const DisplayWindow& state, POINT clientPoint) = 0;
    virtual void SetIcon(const DisplayWindow& state, const Frame& icon) = 0;
    // The selections other programs paste from (DisplayClipboard.h).
    virtual void SetSelectionText(Selection selection, const std::wstring& text) = 0;
    virtual std::optional<std::wstring> GetSelectionText(Selection selection) = 0;
    // Makes the thread that shows windows wait on the backend's input too.
    virtual void JoinMessageLoop() = 0;
};

// The process's display, chosen on first use: headless when VNMINI_DISPLAY is "headless" or
// no X display can be opened, X11 otherwise. Only the thread that shows windows may use it.
Display& ActiveDisplay();
// True when the active display is headless only because no X display answered: a window shown
// there is seen by no one (headless asked for through VNMINI_DISPLAY is not this case).
bool NoDisplayAnswered();

std::unique_ptr<Display> MakeHeadlessDisplay();
// Null when no X server answers at `displayName` (empty: $DISPLAY).
std::unique_ptr<Display> MakeX11Display(const std::string& displayName);

}  // namespace platform
