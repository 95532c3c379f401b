#pragma once

#include <string>

#include "uitoolkit/UIDefines.h"

namespace SkinUI {

// A window object: it registers its class on first use, creates the window with itself as
// the creation parameter, and receives every message of the window in HandleMessage. The
// object outlives its window; OnWindowDestroyed runs after the handle is gone (a dialog may
// delete itself there). Main thread only, except Close, which any thread may call.
class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return window_; }

    // A non-zero size is applied again after creation, as the window may have set its own.
    virtual HWND Create(HWND parent, const std::wstring& caption, std::uint32_t style, std::uint32_t exStyle,
                        int x = 0, int y = 0, int width = 0, int height = 0);
    // SW_HIDE, SW_SHOWNORMAL when showing with activation, SW_SHOWNOACTIVATE without.
    virtual void Show(bool show = true, bool activate = true);
    // Centres over the owner, or the work area when there is none, keeping the window inside
    // the work area.
    virtual void Centre();
    // Shows the window, disables its owner and runs messages until the window is gone.
    // Returns the wParam of the WM_CLOSE that ended it (0 if none).
    UINT RunModal();
    // Posts WM_CLOSE with `code` when the window exists.
    void Close(UINT code = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual std::wstring WindowClassName() const = 0;
    virtual const wchar_t* SuperclassName() const { return nullptr; }
    virtual UINT ClassStyle() const { return 0; }

protected:
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnWindowDestroyed() {}
    // The default handling of messages the object leaves alone.
    LRESULT CallDefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool RegisterWindowClass();
    static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};

}  // namespace SkinUI
