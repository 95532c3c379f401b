#pragma once

#include <string>

#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/WindowWnd.h"

namespace SkinUI {

// A message box that needs no skin, for when the skin itself cannot be loaded: plain colours,
// the default font, the text wrapped, an OK button. Enter, Escape, a click on OK or the window
// manager's close ends it. Main thread only; lives on the caller's stack.
class CPlainMessageBox : public CWindowWnd {
public:
    CPlainMessageBox(std::wstring title, std::wstring text);

    // Shows the box centred on the screen and runs it until the user dismisses it.
    void Run();

    std::wstring WindowClassName() const override { return L"TvPlainMessageBox"; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    RECT OkButton() const;
    void Paint();

    std::wstring title_;
    std::wstring text_;
    // Fonts only: no control tree.
    CPaintManagerUI fonts_;
    SIZE size_;
};

}  // namespace SkinUI
