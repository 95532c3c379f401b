#pragma once

#include "uitoolkit/LabelUI.h"

namespace SkinUI {

// A label the user can type into while it has the focus. Characters arrive as WM_CHAR, from
// the keyboard or from an input method (whole Chinese words at once); Backspace, Delete, the
// arrows, Home and End move through or delete text. Every change of the text, typed or set
// by code, raises "textchanged". While focused it draws a caret and tells the display where
// it is, so an input method shows its composition there.
class CEditUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;
    bool IsFocusable() const override { return true; }

    void SetText(const std::wstring& text) override;
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int count) { maxChar_ = count; }
    int GetCaret() const { return caret_; }

    void DoEvent(TEventUI& event) override;
    void PaintText(cairo_t* context) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    void Type(wchar_t character);
    void HandleKey(WPARAM key);
    void ChangeText(std::wstring text, int caret);

    bool readOnly_ = false;
    int maxChar_ = 255;
    int caret_ = 0;
};

}  // namespace SkinUI
