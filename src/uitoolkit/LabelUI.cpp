/*
 * Holds a label's text settings (font index, colours, padding and draw flags), repainting on every
 * setter, and draws the text inside the padded rectangle in the colour for the enabled state.
 * SetAttribute maps markup names onto these setters and passes the rest to the control base.
 * Derived controls reuse TextRect and StateTextColor for their own painting.
 */
#include "uitoolkit/LabelUI.h"

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

std::wstring CLabelUI::GetClass() const
{
    return L"LabelUI";
}

void* CLabelUI::GetInterface(std::wstring_view name)
{
    return name == L"Label" ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetFont(int index)
{
    font_ = index;
    Invalidate();
}

void CLabelUI::SetTextColor(std::uint32_t argb)
{
    textColor_ = argb;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(std::uint32_t argb)
{
    disabledTextColor_ = argb;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT padding)
{
    textPadding_ = padding;
    Invalidate();
}

void CLabelUI::SetTextStyle(UINT style)
{
    textStyle_ = style;
    Invalidate();
}

RECT CLabelUI::TextRect() const
{
    return {rect_.left + textPadding_.left, rect_.top + textPadding_.top, rect_.right - textPadding_.right,
            rect_.bottom - textPadding_.bottom};
}

std::uint32_t CLabelUI::StateTextColor(std::uint32_t enabledColor) const
{
    // A colour of 0 means unset: the disabled colour falls back to the manager's default, then to
    // a fixed grey; the enabled colour falls back likewise to the manager's font colour, then
    // black.
    if (!IsEnabled()) {
        if (disabledTextColor_ != 0) {
            return disabledTextColor_;
        }
        return manager_ != nullptr ? manager_->GetDefaultDisabledColor() : 0xFFA7A6AA;
    }
    if (enabledColor != 0) {
        return enabledColor;
    }
    return manager_ != nullptr ? manager_->GetDefaultFontColor() : 0xFF000000;
}

void CLabelUI::PaintText(cairo_t* context)
{
    if (manager_ == nullptr) {
        return;
    }
    CRenderEngine::DrawText(context, *manager_, TextRect(), text_, StateTextColor(textColor_), font_, textStyle_);
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"align") {
        // Matching is by substring, with "center" tried before "right"; anything else means left.
        // Both bits are cleared first, so switching from right to center leaves no DT_RIGHT
        // behind.
        UINT horizontal = DT_LEFT;
        if (value.find(L"center") != std::wstring::npos) {
            horizontal = DT_CENTER;
        } else if (value.find(L"right") != std::wstring::npos) {
            horizontal = DT_RIGHT;
        }
        SetTextStyle((textStyle_ & ~(DT_CENTER | DT_RIGHT)) | horizontal);
    } else if (name == L"valign") {
        UINT vertical = DT_VCENTER;
        if (value.find(L"top") != std::wstring::npos) {
            // Top alignment is the absence of both vertical flags.
            vertical = 0;
        } else if (value.find(L"bottom") != std::wstring::npos) {
            vertical = DT_BOTTOM;
        }
        SetTextStyle((textStyle_ & ~(DT_VCENTER | DT_BOTTOM)) | vertical);
    } else if (name == L"wordbreak") {
        // Wrapping and single-line are set as opposites, so one flag always replaces the other.
        SetTextStyle(ParseBool(value) ? (textStyle_ | DT_WORDBREAK) & ~DT_SINGLELINE
                                      : (textStyle_ & ~DT_WORDBREAK) | DT_SINGLELINE);
    } else if (name == L"font") {
        SetFont(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else if (name == L"textcolor") {
        SetTextColor(ParseColor(value));
    } else if (name == L"disabledtextcolor") {
        SetDisabledTextColor(ParseColor(value));
    } else if (name == L"textpadding") {
        SetTextPadding(ParseRect(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
