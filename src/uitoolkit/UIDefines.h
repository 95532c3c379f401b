#pragma once

#include <cstdint>
#include <string>

#include "platform/DisplayTypes.h"
#include "platform/WindowTypes.h"

// The shared vocabulary of the SkinUI toolkit: the notification record, the small interfaces
// windows implement, and the events the paint manager hands to controls. Everything in the
// toolkit runs on the thread that owns its windows.
namespace SkinUI {

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::POINT;
using platform::RECT;
using platform::SIZE;
using platform::UINT;
using platform::WPARAM;

class CControlUI;

// What a control tells its window: "click", "selectchanged", "textchanged", "timer",
// "tabselect", "windowinit", "setfocus", "killfocus".
struct Notification {
    std::wstring type;
    std::wstring virtualWindow;
    CControlUI* sender = nullptr;
    std::uint32_t timestamp = 0;
    POINT mousePoint;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(Notification& msg) = 0;
};

// Sees a window's messages before the controls do; setting `handled` stops them there.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

// Offered every element name the markup builder does not know; returns a new control or null.
class IMarkupBuilderCallback {
public:
    virtual ~IMarkupBuilderCallback() = default;
    virtual CControlUI* CreateControl(const std::wstring& elementName) = 0;
};

enum class UIEvent {
    MouseMove,
    MouseEnter,
    MouseLeave,
    ButtonDown,
    ButtonUp,
    MiddleButtonDown,
    KeyDown,
    Char,
    SetFocus,
    KillFocus,
    Timer,
};

struct TEventUI {
    UIEvent type = UIEvent::MouseMove;
    CControlUI* sender = nullptr;
    std::uint32_t timestamp = 0;
    POINT mousePoint;
    wchar_t key = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // platform::MK_SHIFT and MK_CONTROL held with a key or a button.
    WPARAM keyState = 0;
    // 2 for the second press of a double click.
    int clicks = 1;
};

// Text placement flags of labels and buttons.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;  // wraps onto as many lines as the width needs
inline constexpr UINT DT_SINGLELINE = 0x0020;

// FindControl flags.
inline constexpr UINT UIFIND_ALL = 0x0000;
inline constexpr UINT UIFIND_VISIBLE = 0x0001;
inline constexpr UINT UIFIND_ENABLED = 0x0002;
inline constexpr UINT UIFIND_HITTEST = 0x0004;
inline constexpr UINT UIFIND_TOP_FIRST = 0x0008;

// The private message that deletes controls removed while a notification was being delivered.
inline constexpr UINT WM_SKINUI_CLEANUP = 0x8000 + 1;

}  // namespace SkinUI
