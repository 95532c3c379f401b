#pragma once

#include "uitoolkit/PassivePopupWnd.h"

namespace SkinUI {

class CPaintManagerUI;

// The drop shadow of a skinned window: a click-through popup owned by it, drawn from the
// skin's "shadowimage" as a nine-grid with "shadowborder" around the owner's rectangle. It
// follows the owner's moves, size and visibility, and first shows itself one second after
// creation. Made only where the display can show such windows. Owned by the skinned window.
class CShadowWnd : public CPassivePopupWnd {
public:
    explicit CShadowWnd(CPaintManagerUI& ownerManager);

    bool Create(HWND owner);
    // The owner moved, changed size or visibility.
    void Follow();

    std::wstring WindowClassName() const override { return L"TvShadowWnd"; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void PaintPopup(cairo_t* context, const RECT& client) override;

private:
    CPaintManagerUI& ownerManager_;
    HWND owner_ = nullptr;
    bool released_ = false;
};

}  // namespace SkinUI
