/*
 * Implements a pressable label. DoEvent tracks three states from mouse and key events: hot
 * (pointer over), pushed (drawn pressed) and captured (the press began on it). It invalidates on
 * each change. Activate turns a release inside the button, or Space or Enter, into a "click"
 * notification through the paint manager. Painting draws the first image that succeeds among
 * disabled, pushed, hot and normal, and uses a state text colour where one is set.
 */
#include "uitoolkit/ButtonUI.h"

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

CButtonUI::CButtonUI()
{
    // Button text defaults to a single line centred both ways.
    textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

std::wstring CButtonUI::GetClass() const
{
    return L"ButtonUI";
}

void* CButtonUI::GetInterface(std::wstring_view name)
{
    // Answers "Button" itself and passes every other name up to the label.
    return name == L"Button" ? this : CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate()
{
    // The base check refuses when the button is hidden or disabled, so no "click" is sent then.
    if (!CControlUI::Activate()) {
        return false;
    }
    if (manager_ != nullptr) {
        manager_->SendNotify(this, L"click");
    }
    return true;
}

void CButtonUI::DoEvent(TEventUI& event)
{
    switch (event.type) {
    case UIEvent::ButtonDown:
        if (IsEnabled()) {
            // captured_ remembers that the press began here; only a captured button reacts to the
            // later moves and the release.
            captured_ = true;
            pushed_ = true;
            Invalidate();
        }
        return;
    case UIEvent::MouseMove:
        if (captured_) {
            // While captured, dragging out shows the button unpressed and dragging back in shows
            // it pressed again; it invalidates only when that changes.
            const bool inside = rect_.Contains(event.mousePoint);
            if (inside != pushed_) {
                pushed_ = inside;
                Invalidate();
            }
        }
        return;
    case UIEvent::ButtonUp:
        if (captured_) {
            captured_ = false;
            pushed_ = false;
            Invalidate();
            // A click needs the release inside the button; releasing outside only cancels the
            // press.
            if (rect_.Contains(event.mousePoint)) {
                Activate();
            }
        }
        return;
    case UIEvent::MouseEnter:
        if (IsEnabled()) {
            hot_ = true;
            Invalidate();
        }
        return;
    case UIEvent::MouseLeave:
        // Leaving clears hot even for a disabled button, so a button disabled while hot does not
        // stay hot; entering sets it only when enabled.
        hot_ = false;
        Invalidate();
        return;
    case UIEvent::KeyDown:
        // Any KeyDown the button receives with Space or Enter activates it, subject to the same
        // enabled and visible check.
        if (event.wParam == platform::VK_SPACE || event.wParam == platform::VK_RETURN) {
            Activate();
        }
        return;
    default:
        CLabelUI::DoEvent(event);
        return;
    }
}

void CButtonUI::SetNormalImage(const std::wstring& description)
{
    normalImage_ = description;
    Invalidate();
}

void CButtonUI::SetHotImage(const std::wstring& description)
{
    hotImage_ = description;
    Invalidate();
}

void CButtonUI::SetPushedImage(const std::wstring& description)
{
    pushedImage_ = description;
    Invalidate();
}

void CButtonUI::SetDisabledImage(const std::wstring& description)
{
    disabledImage_ = description;
    Invalidate();
}

void CButtonUI::PaintStatusImage(cairo_t* context)
{
    if (manager_ == nullptr) {
        return;
    }
    // Images are tried in priority order; when DrawImage reports that it drew nothing, the next
    // state is tried, ending with the normal image.
    if (!IsEnabled() && CRenderEngine::DrawImage(context, *manager_, rect_, disabledImage_)) {
        return;
    }
    if (pushed_ && CRenderEngine::DrawImage(context, *manager_, rect_, pushedImage_)) {
        return;
    }
    if (hot_ && CRenderEngine::DrawImage(context, *manager_, rect_, hotImage_)) {
        return;
    }
    CRenderEngine::DrawImage(context, *manager_, rect_, normalImage_);
}

void CButtonUI::PaintText(cairo_t* context)
{
    if (manager_ == nullptr) {
        return;
    }
    std::uint32_t color = textColor_;
    // A colour of 0 means none set, so that state falls back to textColor_; pushed takes priority
    // over hot.
    if (pushed_ && pushedTextColor_ != 0) {
        color = pushedTextColor_;
    } else if (hot_ && hotTextColor_ != 0) {
        color = hotTextColor_;
    }
    CRenderEngine::DrawText(context, *manager_, TextRect(), text_, StateTextColor(color), font_, textStyle_);
}

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"normalimage") {
        SetNormalImage(value);
    } else if (name == L"hotimage") {
        SetHotImage(value);
    } else if (name == L"pushedimage") {
        SetPushedImage(value);
    } else if (name == L"disabledimage") {
        SetDisabledImage(value);
    } else if (name == L"hottextcolor") {
        hotTextColor_ = ParseColor(value);
    } else if (name == L"pushedtextcolor") {
        pushedTextColor_ = ParseColor(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
