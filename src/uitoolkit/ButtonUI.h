#pragma once

#include "uitoolkit/LabelUI.h"

namespace SkinUI {

// The animation side of a button, kept for the shape of the class tree; no state changes are
// animated.
class IUIAnimation {
public:
    virtual ~IUIAnimation() = default;
};

// A label that can be pressed: drawn with "normalimage", "hotimage" (pointer over it),
// "pushedimage" (pressed) or "disabledimage", it raises "click" when the left button is
// released inside it after being pressed there, or when activated from the keyboard (Space or
// Enter while it has the focus).
class CButtonUI : public CLabelUI, public IUIAnimation {
public:
    CButtonUI();

    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;
    bool IsFocusable() const override { return true; }

    bool Activate() override;
    void DoEvent(TEventUI& event) override;

    void SetNormalImage(const std::wstring& description);
    void SetHotImage(const std::wstring& description);
    void SetPushedImage(const std::wstring& description);
    void SetDisabledImage(const std::wstring& description);
    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }

    void PaintStatusImage(cairo_t* context) override;
    void PaintText(cairo_t* context) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    std::wstring normalImage_;
    std::wstring hotImage_;
    std::wstring pushedImage_;
    std::wstring disabledImage_;
    std::uint32_t hotTextColor_ = 0;
    std::uint32_t pushedTextColor_ = 0;
    bool hot_ = false;
    bool pushed_ = false;
    bool captured_ = false;
};

}  // namespace SkinUI
