/*
 * Binds a C++ object to a platform window. Create registers the class and passes `this` as the
 * creation parameter. WindowProcedure stores it in GWLP_USERDATA on WM_NCCREATE and routes later
 * messages to the virtual HandleMessage. On WM_NCDESTROY it detaches the object and calls
 * OnWindowDestroyed. RunModal runs a nested message loop that ends when the window's handle is no
 * longer a window.
 */
#include "uitoolkit/WindowWnd.h"

#include <algorithm>

#include "platform/DisplayWindows.h"
#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/WindowClassRegistry.h"

namespace SkinUI {

bool CWindowWnd::RegisterWindowClass()
{
    platform::WNDCLASS windowClass;
    windowClass.className = WindowClassName();
    windowClass.windowProcedure = WindowProcedure;
    windowClass.style = ClassStyle();
    if (platform::RegisterClass(windowClass) != 0) {
        return true;
    }
    // "Already exists" counts as success, so a second object of the same class can create its
    // window.
    return platform::GetLastError() == platform::kErrorClassAlreadyExists;
}

HWND CWindowWnd::Create(HWND parent, const std::wstring& caption, std::uint32_t style, std::uint32_t exStyle, int x,
                        int y, int width, int height)
{
    if (!RegisterWindowClass()) {
        return nullptr;
    }
    window_ = platform::CreateWindowEx(exStyle, WindowClassName(), caption, style, x, y, width, height, parent, this);
    if (window_ == nullptr) {
        return nullptr;
    }
    platform::SetWindowText(window_, caption);
    // With a zero size the window keeps whatever size it was created with. Otherwise the size is
    // applied again, and SWP_FRAMECHANGED makes the frame be recalculated.
    if (width != 0 || height != 0) {
        platform::SetWindowPos(window_, nullptr, x, y, width, height,
                               platform::SWP_NOZORDER | platform::SWP_NOACTIVATE | platform::SWP_FRAMECHANGED);
    }
    return window_;
}

void CWindowWnd::Show(bool show, bool activate)
{
    if (window_ == nullptr) {
        return;
    }
    platform::ShowWindow(window_, !show ? platform::SW_HIDE
                                        : (activate ? platform::SW_SHOWNORMAL : platform::SW_SHOWNOACTIVATE));
}

void CWindowWnd::Centre()
{
    if (window_ == nullptr) {
        return;
    }
    RECT own;
    platform::GetWindowRect(window_, own);
    const RECT work = platform::GetWorkArea();
    RECT around = work;
    const HWND owner = platform::GetParent(window_);
    // An owner that is hidden or minimised is ignored, and the window centres on the work area
    // instead.
    if (owner != nullptr && platform::IsWindowVisible(owner) && !platform::IsIconic(owner)) {
        platform::GetWindowRect(owner, around);
    }
    // For example, an owner at x 100 with width 800 and a window of width 400 give x = 100 + 200 =
    // 300. The result is then clamped so the window stays inside the work area.
    int x = around.left + (around.Width() - own.Width()) / 2;
    int y = around.top + (around.Height() - own.Height()) / 2;
    x = std::max(work.left, std::min(x, work.right - own.Width()));
    y = std::max(work.top, std::min(y, work.bottom - own.Height()));
    platform::SetWindowPos(window_, nullptr, x, y, 0, 0,
                           platform::SWP_NOSIZE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
}

UINT CWindowWnd::RunModal()
{
    // The handle is copied into a local because window_ is cleared at WM_NCDESTROY, and the object
    // may be deleted in OnWindowDestroyed. After that, only locals are used.
    const HWND window = window_;
    if (window == nullptr) {
        return 0;
    }
    platform::ShowWindow(window, platform::SW_SHOWNORMAL);
    const HWND owner = platform::GetParent(window);
    if (owner != nullptr) {
        // Disabling the owner keeps its input away while the modal window runs.
        platform::EnableWindow(owner, false);
    }
    // The owner may already be destroyed, which is why IsWindow is checked before it is enabled
    // and focused. This runs both on WM_CLOSE and after the loop, and the second call finds the
    // owner already enabled.
    const auto releaseOwner = [owner] {
        if (owner != nullptr && platform::IsWindow(owner)) {
            platform::EnableWindow(owner, true);
            platform::SetFocus(owner);
        }
    };
    UINT result = 0;
    std::optional<int> quitCode;
    platform::MSG message;
    while (platform::IsWindow(window)) {
        // GetMessage returns 0 on WM_QUIT. The quit code is kept and posted again after the loop
        // so that the outer loop also ends.
        if (platform::GetMessage(message, nullptr, 0, 0) == 0) {
            quitCode = static_cast<int>(message.wParam);
            break;
        }
        // Only a WM_CLOSE that goes through the queue, such as one from Close, is seen here. A
        // sent one leaves the result at 0. The owner is enabled before the close is dispatched.
        if (message.message == platform::WM_CLOSE && message.hwnd == window) {
            result = static_cast<UINT>(message.wParam);
            releaseOwner();
        }
        platform::TranslateMessage(message);
        platform::DispatchMessage(message);
    }
    releaseOwner();
    if (quitCode) {
        platform::PostQuitMessage(*quitCode);
    }
    return result;
}

void CWindowWnd::Close(UINT code)
{
    if (window_ != nullptr && platform::IsWindow(window_)) {
        platform::PostMessage(window_, platform::WM_CLOSE, code, 0);
    }
}

bool CWindowWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::PostMessage(window_, message, wParam, lParam);
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::SendMessage(window_, message, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallDefaultProc(message, wParam, lParam);
}

LRESULT CWindowWnd::CallDefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::DefDisplayWindowProc(window_, message, wParam, lParam);
}

LRESULT CWindowWnd::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* self = nullptr;
    // WM_NCCREATE is the first message that carries the creation parameter. Messages that come
    // before it find no stored object and go to the default procedure.
    if (message == platform::WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const platform::CREATESTRUCT*>(lParam);
        self = static_cast<CWindowWnd*>(creation->createParams);
        self->window_ = window;
        platform::SetWindowLongPtr(window, platform::GWLP_USERDATA, reinterpret_cast<platform::LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(platform::GetWindowLongPtr(window, platform::GWLP_USERDATA));
    }
    if (self == nullptr) {
        return platform::DefDisplayWindowProc(window, message, wParam, lParam);
    }
    // Every message except WM_NCDESTROY goes straight to HandleMessage.
    if (message != platform::WM_NCDESTROY) {
        return self->HandleMessage(message, wParam, lParam);
    }
    const LRESULT result = self->HandleMessage(message, wParam, lParam);
    // The user data is cleared before OnWindowDestroyed runs, so later messages for the handle
    // reach the default procedure. OnWindowDestroyed runs last because it may delete the object,
    // and only the local result is used after it.
    platform::SetWindowLongPtr(window, platform::GWLP_USERDATA, 0);
    platform::ForgetDisplayWindow(window);
    self->window_ = nullptr;
    self->OnWindowDestroyed();
    return result;
}

}  // namespace SkinUI
