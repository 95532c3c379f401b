#pragma once

#include <string>

#include "uitoolkit/PassivePopupWnd.h"

namespace SkinUI {

class CPaintManagerUI;

// The small note a control's "tooltip" shows after the pointer rests on it: a popup owned by
// the skinned window, below and right of the pointer, in the window's default font, that
// takes no input. Created and owned by the paint manager of that window; main thread only.
class CToolTipWnd : public CPassivePopupWnd {
public:
    explicit CToolTipWnd(CPaintManagerUI& ownerManager);

    // Shows `text` near `screenPoint`, creating the popup over `owner` on first use.
    void ShowAt(HWND owner, const std::wstring& text, POINT screenPoint);
    void Hide();
    bool IsShown() const;
    const std::wstring& Text() const { return text_; }

    std::wstring WindowClassName() const override { return L"TvToolTipWnd"; }

protected:
    void PaintPopup(cairo_t* context, const RECT& client) override;

private:
    CPaintManagerUI& ownerManager_;
    std::wstring text_;
};

}  // namespace SkinUI
