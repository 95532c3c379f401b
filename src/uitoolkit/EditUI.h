#pragma once

#include "uitoolkit/LabelUI.h"

namespace SkinUI {

// A one-line text field, as people expect one: a click puts the caret where it points, a drag,
// a double click (a word), Shift with the arrows, Home or End, and Ctrl+A select; typing,
// Backspace, Delete and pasting replace the selection. Ctrl+C, Ctrl+X and Ctrl+V go through the
// display's CLIPBOARD; every selection is also offered as PRIMARY, which a middle click pastes.
// Characters arrive as WM_CHAR, from the keyboard or from an input method (whole Chinese words
// at once). Every change of the text, typed or set by code, raises "textchanged". While
// focused it draws a caret and tells the display where it is, so an input method shows its
// composition there. The selection is drawn in "selbkcolor" behind "seltextcolor".
class CEditUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;
    bool IsFocusable() const override { return true; }

    // Puts the caret at the end, with nothing selected.
    void SetText(const std::wstring& text) override;
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int count) { maxChar_ = count; }
    int GetCaret() const { return caret_; }
    // The selected characters as [start, end); empty when start == end.
    int GetSelectionStart() const { return std::min(anchor_, caret_); }
    int GetSelectionEnd() const { return std::max(anchor_, caret_); }
    std::wstring GetSelectedText() const;
    // Selects from `anchor` to `caret` (clamped to the text), the caret at `caret`.
    void SetSelection(int anchor, int caret);

    void DoEvent(TEventUI& event) override;
    void PaintText(cairo_t* context) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    bool HasSelection() const { return anchor_ != caret_; }
    void Type(wchar_t character);
    void HandleKey(WPARAM key, WPARAM keyState);
    void MoveCaret(int caret, bool extend);
    // Puts `inserted` in place of the selection, as far as maxchar allows.
    void ReplaceSelection(const std::wstring& inserted);
    void ChangeText(std::wstring text, int caret);
    void Copy() const;
    void Paste(const std::wstring& pasted);
    // X users copy by selecting: the selection becomes PRIMARY.
    void OfferSelection() const;
    int IndexAt(POINT point) const;
    void SelectWordAt(int index);

    bool readOnly_ = false;
    int maxChar_ = 255;
    int caret_ = 0;
    int anchor_ = 0;
    bool dragging_ = false;
    // How far the text is scrolled left so that the caret stays inside; set by each paint.
    int scroll_ = 0;
    std::uint32_t selBkColor_ = 0xFF3399FF;
    std::uint32_t selTextColor_ = 0xFFFFFFFF;
};

}  // namespace SkinUI
