#include "uitoolkit/EditUI.h"

#include <algorithm>
#include <cmath>

#include "platform/DisplayWindows.h"
#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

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
    ChangeText(text, static_cast<int>(text.size()));
}

void CEditUI::ChangeText(std::wstring text, int caret)
{
    caret_ = std::clamp(caret, 0, static_cast<int>(text.size()));
    if (text == text_) {
        Invalidate();
        return;
    }
    text_ = std::move(text);
    Invalidate();
    if (manager_ != nullptr) {
        manager_->SendNotify(this, L"textchanged");
    }
}

void CEditUI::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    Invalidate();
}

void CEditUI::Type(wchar_t character)
{
    if (readOnly_ || character < L' ' || character == 0x7F) {
        return;
    }
    if (maxChar_ > 0 && static_cast<int>(text_.size()) >= maxChar_) {
        return;
    }
    std::wstring text = text_;
    text.insert(static_cast<std::size_t>(caret_), 1, character);
    ChangeText(std::move(text), caret_ + 1);
}

void CEditUI::HandleKey(WPARAM key)
{
    const int length = static_cast<int>(text_.size());
    switch (key) {
    case platform::VK_LEFT:
        caret_ = std::max(0, caret_ - 1);
        break;
    case platform::VK_RIGHT:
        caret_ = std::min(length, caret_ + 1);
        break;
    case platform::VK_HOME:
        caret_ = 0;
        break;
    case platform::VK_END:
        caret_ = length;
        break;
    case platform::VK_BACK:
        if (!readOnly_ && caret_ > 0) {
            std::wstring text = text_;
            text.erase(static_cast<std::size_t>(caret_ - 1), 1);
            ChangeText(std::move(text), caret_ - 1);
        }
        return;
    case platform::VK_DELETE:
        if (!readOnly_ && caret_ < length) {
            std::wstring text = text_;
            text.erase(static_cast<std::size_t>(caret_), 1);
            ChangeText(std::move(text), caret_);
        }
        return;
    default:
        return;
    }
    Invalidate();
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
            HandleKey(event.wParam);
        }
        return;
    case UIEvent::ButtonDown:
        caret_ = static_cast<int>(text_.size());
        Invalidate();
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
    const int shift = std::max(0, caretWidth - textRect.Width() + 2);
    RECT shifted = textRect;
    shifted.left -= shift;
    cairo_save(context);
    cairo_rectangle(context, textRect.left, textRect.top, textRect.Width(), textRect.Height());
    cairo_clip(context);
    CRenderEngine::DrawText(context, *manager_, shifted, text_, StateTextColor(textColor_), font_,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    cairo_restore(context);
    if (!focused_ || readOnly_) {
        return;
    }
    const int x = textRect.left + caretWidth - shift;
    const int height = std::min(textRect.Height(), manager_->GetFontHeight(font_) + 2);
    const int top = textRect.top + (textRect.Height() - height) / 2;
    CRenderEngine::FillColor(context, {x, top, x + 1, top + height}, StateTextColor(textColor_));
    platform::SetTextInputSpot(manager_->GetPaintWindow(), {x, top + height});
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"readonly") {
        SetReadOnly(ParseBool(value));
    } else if (name == L"maxchar") {
        SetMaxChar(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
