#pragma once

#include "uitoolkit/ControlUI.h"

namespace SkinUI {

// A control that shows one line of text in a font of the window's list ("font" index),
// coloured by "textcolor" ("disabledtextcolor" when disabled), placed by "align" inside its
// rectangle less "textpadding"; with "wordbreak" the text wraps onto as many lines as the
// width needs.
class CLabelUI : public CControlUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;

    int GetFont() const { return font_; }
    void SetFont(int index);
    std::uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(std::uint32_t argb);
    void SetDisabledTextColor(std::uint32_t argb);
    RECT GetTextPadding() const { return textPadding_; }
    void SetTextPadding(RECT padding);
    UINT GetTextStyle() const { return textStyle_; }
    void SetTextStyle(UINT style);

    void PaintText(cairo_t* context) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    // Where the text is drawn: the rectangle less the text padding.
    RECT TextRect() const;

protected:
    // The colour for the current state: the disabled colour, or this one.
    std::uint32_t StateTextColor(std::uint32_t enabledColor) const;

    int font_ = -1;
    std::uint32_t textColor_ = 0;
    std::uint32_t disabledTextColor_ = 0;
    RECT textPadding_;
    UINT textStyle_ = DT_VCENTER | DT_SINGLELINE;
};

}  // namespace SkinUI
