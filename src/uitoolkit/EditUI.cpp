/*
 * Keeps a one-line text with a caret and an anchor, whose span is the selection, and turns
 * character, key and mouse events into caret moves or edits. Edits go through ReplaceSelection,
 * which trims the insertion to maxchar, and then ChangeText, which places the caret, collapses the
 * selection and raises "textchanged" only when the text differs. Copy and cut write CLIPBOARD;
 * Shift moves, drag ends, double clicks and Ctrl+A offer the selected text as PRIMARY, which a
 * middle click pastes. Painting first recomputes the horizontal scroll from the caret's pixel
 * offset, then draws the text, the selection overlay and the caret.
 */
#include "uitoolkit/EditUI.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/DisplayClipboard.h"
#include "platform/DisplayWindows.h"
#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

namespace {

// Letters, digits and any character outside ASCII (Chinese words included) make up a word;
// path separators, dots, spaces and other ASCII punctuation end one.
bool IsWordCharacter(wchar_t character)
{
    // At 0x80 and above, anything but whitespace counts, so a run of Chinese characters is one
    // word and "文件/路径" splits only at the slash; below 0x80, only letters, digits and '_' count.
    return character >= 0x80 ? !std::iswspace(static_cast<wint_t>(character))
                             : (std::iswalnum(static_cast<wint_t>(character)) != 0 || character == L'_');
}

// A pasted text becomes one line: line breaks and other control characters are dropped.
std::wstring OneLine(const std::wstring& text)
{
    std::wstring line;
    for (const wchar_t character : text) {
        // Keeps characters from space upward except DEL, so "a\r\nb" becomes "ab" and tabs vanish
        // too.
        if (character >= L' ' && character != 0x7F) {
            line += character;
        }
    }
    return line;
}

}  // namespace

std::wstring CEditUI::GetClass() const
{
    return L"EditUI";
}

void* CEditUI::GetInterface(std::wstring_view name)
{
    return name == L"Edit" ? this : CLabelUI::GetInterface(name);
}

void CEditUI::SetText(const std::wstring& text)
{
    // A caret equal to the length puts it at the end, and ChangeText also empties the selection.
    ChangeText(text, static_cast<int>(text.size()));
}

std::wstring CEditUI::GetSelectedText() const
{
    // Start is the min and end the max of anchor and caret, so the count is never negative.
    return text_.substr(static_cast<std::size_t>(GetSelectionStart()),
                        static_cast<std::size_t>(GetSelectionEnd() - GetSelectionStart()));
}

void CEditUI::SetSelection(int anchor, int caret)
{
    const int length = static_cast<int>(text_.size());
    // Clamping keeps later substr and erase calls inside the string: SetSelection(-3, 99) on "abc"
    // selects all three characters.
    anchor_ = std::clamp(anchor, 0, length);
    caret_ = std::clamp(caret, 0, length);
    Invalidate();
}

void CEditUI::ChangeText(std::wstring text, int caret)
{
    // The caret is clamped against the new text before it replaces text_, and it is set even when
    // the text is unchanged, so the selection always collapses.
    caret_ = std::clamp(caret, 0, static_cast<int>(text.size()));
    anchor_ = caret_;
    // An identical text still repaints for the moved caret but sends no "textchanged".
    if (text == text_) {
        Invalidate();
        return;
    }
    text_ = std::move(text);
    Invalidate();
    // Without a manager the text still changes, only silently.
    if (manager_ != nullptr) {
        manager_->SendNotify(this, L"textchanged");
    }
}

void CEditUI::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    Invalidate();
}

void CEditUI::ReplaceSelection(const std::wstring& inserted)
{
    // Typing, pasting, cutting, Backspace and Delete all end here, so this one check blocks each
    // of them.
    if (readOnly_) {
        return;
    }
    const int start = GetSelectionStart();
    std::wstring text = text_;
    // The selection is removed first, so the room below is measured without it.
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(GetSelectionEnd() - start));
    std::wstring fitting = inserted;
    if (maxChar_ > 0) {
        // Room is maxchar minus the remaining length, never negative: maxchar 10, text "abcdefgh"
        // with "cd" selected leaves 6 characters, room 4, so pasting "123456" keeps "1234". A
        // maxchar of 0 or less means no limit.
        const std::size_t room = static_cast<std::size_t>(std::max(0, maxChar_ - static_cast<int>(text.size())));
        fitting.resize(std::min(fitting.size(), room));
    }
    // Nothing to insert and nothing to delete is no change; with a selection, an empty insertion
    // is a plain deletion.
    if (fitting.empty() && !HasSelection()) {
        return;
    }
    text.insert(static_cast<std::size_t>(start), fitting);
    // The caret lands right after the inserted text, for example 2 + 4 = 6 in the example above.
    ChangeText(std::move(text), start + static_cast<int>(fitting.size()));
}

void CEditUI::Type(wchar_t character)
{
    // Backspace, Enter and Tab also arrive as characters; they are dropped here because editing
    // keys are handled on KeyDown.
    if (character < L' ' || character == 0x7F) {
        return;
    }
    ReplaceSelection(std::wstring(1, character));
}

void CEditUI::MoveCaret(int caret, bool extend)
{
    // Extending keeps anchor_ where it is, so the selection grows or shrinks from that point, and
    // the new span is offered as PRIMARY.
    caret_ = std::clamp(caret, 0, static_cast<int>(text_.size()));
    if (!extend) {
        anchor_ = caret_;
    } else {
        OfferSelection();
    }
    Invalidate();
}

void CEditUI::Copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (HasSelection()) {
        platform::SetSelectionText(platform::Selection::Clipboard, GetSelectedText());
    }
}

void CEditUI::Paste(const std::wstring& pasted)
{
    ReplaceSelection(OneLine(pasted));
}

void CEditUI::OfferSelection() const
{
    if (HasSelection()) {
        platform::SetSelectionText(platform::Selection::Primary, GetSelectedText());
    }
}

void CEditUI::HandleKey(WPARAM key, WPARAM keyState)
{
    const int length = static_cast<int>(text_.size());
    const bool shift = (keyState & platform::MK_SHIFT) != 0;
    // Control combinations are tried first; an unmatched one falls through, so Ctrl+Left acts as a
    // plain Left.
    if ((keyState & platform::MK_CONTROL) != 0) {
        switch (key) {
        case 'A':
            SetSelection(0, length);
            OfferSelection();
            return;
        case 'C':
            Copy();
            return;
        case 'X':
            Copy();
            // Cut deletes only after copying, and with nothing selected it does nothing.
            if (HasSelection()) {
                ReplaceSelection(L"");
            }
            return;
        case 'V':
            // Pastes only when the clipboard yields text.
            if (const auto pasted = platform::GetSelectionText(platform::Selection::Clipboard)) {
                Paste(*pasted);
            }
            return;
        default:
            break;
        }
    }
    switch (key) {
    case platform::VK_LEFT:
        // A plain Left on a selection collapses it to its start instead of stepping: "hello" with
        // 1 to 4 selected puts the caret at 1. Otherwise caret - 1, which MoveCaret clamps at 0.
        MoveCaret(HasSelection() && !shift ? GetSelectionStart() : caret_ - 1, shift);
        return;
    case platform::VK_RIGHT:
        MoveCaret(HasSelection() && !shift ? GetSelectionEnd() : caret_ + 1, shift);
        return;
    case platform::VK_HOME:
        MoveCaret(0, shift);
        return;
    case platform::VK_END:
        MoveCaret(length, shift);
        return;
    case platform::VK_BACK:
        if (!HasSelection()) {
            // With no selection, Backspace first selects the character before the caret and then
            // deletes it; at caret 0 nothing is selected and ReplaceSelection returns without a
            // change.
            anchor_ = std::max(0, caret_ - 1);
        }
        ReplaceSelection(L"");
        return;
    case platform::VK_DELETE:
        if (!HasSelection()) {
            // Delete mirrors this forward; at the end of the text it selects nothing.
            anchor_ = std::min(length, caret_ + 1);
        }
        ReplaceSelection(L"");
        return;
    default:
        return;
    }
}

int CEditUI::IndexAt(POINT point) const
{
    // Without a manager there are no font metrics, so the caret stays where it is.
    if (manager_ == nullptr) {
        return caret_;
    }
    // The pointer's x is turned into a text offset: minus the text rectangle's left, plus scroll_,
    // because the text is drawn shifted left by scroll_.
    return CRenderEngine::TextIndexAt(*manager_, text_, font_, point.x - TextRect().left + scroll_);
}

void CEditUI::SelectWordAt(int index)
{
    const int length = static_cast<int>(text_.size());
    const auto isWord = [&](int at) { return at >= 0 && at < length && IsWordCharacter(text_[static_cast<std::size_t>(at)]); };
    // A click just after a word's last character still means that word.
    if (!isWord(index) && isWord(index - 1)) {
        --index;
    }
    // Off any word, the single character at the index is selected, or nothing at the end of the
    // text.
    if (!isWord(index)) {
        SetSelection(index, std::min(length, index + 1));
        OfferSelection();
        return;
    }
    int start = index;
    int end = index;
    // Grows left while the previous character belongs to the word; end stops at the first
    // character that does not, so the range is [start, end).
    while (isWord(start - 1)) {
        --start;
    }
    while (isWord(end)) {
        ++end;
    }
    SetSelection(start, end);
    OfferSelection();
}

void CEditUI::DoEvent(TEventUI& event)
{
    switch (event.type) {
    case UIEvent::Char:
        if (IsEnabled()) {
            Type(event.key);
        }
        return;
    case UIEvent::KeyDown:
        if (IsEnabled()) {
            HandleKey(event.wParam, event.keyState);
        }
        return;
    case UIEvent::ButtonDown:
        // A double click selects the word and ends any drag, so later moves leave that selection
        // alone.
        if (event.clicks == 2) {
            dragging_ = false;
            SelectWordAt(IndexAt(event.mousePoint));
            return;
        }
        dragging_ = true;
        // Shift+click extends from the current anchor; a plain click sets both anchor and caret.
        MoveCaret(IndexAt(event.mousePoint), (event.keyState & platform::MK_SHIFT) != 0);
        return;
    case UIEvent::MouseMove:
        if (dragging_) {
            // While dragging, only the caret follows the pointer and the anchor stays at the press
            // point; PRIMARY is offered only on release.
            caret_ = IndexAt(event.mousePoint);
            Invalidate();
        }
        return;
    case UIEvent::ButtonUp:
        if (dragging_) {
            dragging_ = false;
            OfferSelection();
        }
        return;
    case UIEvent::MiddleButtonDown:
        // The caret moves with the selection collapsed, so the PRIMARY text is inserted at the
        // clicked point without replacing anything.
        if (IsEnabled() && !readOnly_) {
            MoveCaret(IndexAt(event.mousePoint), false);
            if (const auto pasted = platform::GetSelectionText(platform::Selection::Primary)) {
                Paste(*pasted);
            }
        }
        return;
    case UIEvent::KillFocus:
        // Losing focus mid-drag ends the drag, so a later mouse move does not change the
        // selection.
        dragging_ = false;
        CLabelUI::DoEvent(event);
        return;
    default:
        CLabelUI::DoEvent(event);
        return;
    }
}

void CEditUI::PaintText(cairo_t* context)
{
    if (manager_ == nullptr) {
        return;
    }
    const RECT textRect = TextRect();
    const int caretWidth = CRenderEngine::TextWidth(context, *manager_, text_.substr(0, caret_), font_);
    // Text wider than the field scrolls so that the caret stays inside.
    if (caretWidth - scroll_ > textRect.Width() - 2) {
        scroll_ = caretWidth - textRect.Width() + 2;
    } else if (caretWidth < scroll_) {
        scroll_ = caretWidth;
    }
    const int fullWidth = CRenderEngine::TextWidth(context, *manager_, text_, font_);
    // Clamps the scroll so that after a deletion the text does not stay scrolled past its own end.
    scroll_ = std::clamp(scroll_, 0, std::max(0, fullWidth - textRect.Width() + 2));
    RECT shifted = textRect;
    shifted.left -= scroll_;
    // The rectangle spans at least the whole text, so the line is laid out in full and only the
    // clip hides the scrolled-off parts.
    shifted.right = std::max(shifted.right, shifted.left + fullWidth + 1);
    const std::uint32_t color = StateTextColor(textColor_);
    // Selection and caret are the font height plus 4, capped at the field height, and centred
    // vertically.
    const int height = std::min(textRect.Height(), manager_->GetFontHeight(font_) + 4);
    const int top = textRect.top + (textRect.Height() - height) / 2;
    cairo_save(context);
    cairo_rectangle(context, textRect.left, textRect.top, textRect.Width(), textRect.Height());
    cairo_clip(context);
    CRenderEngine::DrawText(context, *manager_, shifted, text_, color, font_, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (HasSelection()) {
        const int from = shifted.left + CRenderEngine::TextWidth(context, *manager_, text_.substr(0, GetSelectionStart()), font_);
        const int to = shifted.left + CRenderEngine::TextWidth(context, *manager_, text_.substr(0, GetSelectionEnd()), font_);
        const RECT selection{from, top, to, top + height};
        CRenderEngine::FillColor(context, selection, focused_ ? selBkColor_ : 0xFFC8C8C8);
        // A second clip limits the redraw to the selection, so the text is drawn again in the
        // selection colour only there; cairo_restore removes both clips.
        cairo_rectangle(context, selection.left, selection.top, selection.Width(), selection.Height());
        cairo_clip(context);
        CRenderEngine::DrawText(context, *manager_, shifted, text_, focused_ ? selTextColor_ : color, font_,
                                DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    cairo_restore(context);
    // Read-only or unfocused fields show no caret and move no input spot.
    if (!focused_ || readOnly_) {
        return;
    }
    const int x = textRect.left + caretWidth - scroll_;
    CRenderEngine::FillColor(context, {x, top, x + 1, top + height}, color);
    platform::SetTextInputSpot(manager_->GetPaintWindow(), {x, top + height});
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"readonly") {
        SetReadOnly(ParseBool(value));
    } else if (name == L"maxchar") {
        // Text that does not start with a number gives 0, which lifts the limit.
        SetMaxChar(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else if (name == L"selbkcolor") {
        selBkColor_ = ParseColor(value);
    } else if (name == L"seltextcolor") {
        selTextColor_ = ParseColor(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
