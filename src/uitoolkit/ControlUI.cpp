/*
 * Implements one control's state and behaviour. Setters store a value, then either Invalidate for
 * a repaint or NeedParentUpdate for a re-layout by the parent. Layout writes the rectangle through
 * SetPos, and DoPaint clips to it and runs the paint steps in a fixed order. SetAttribute maps
 * markup names onto the setters and ignores names it does not know. The manager hears of repaints,
 * layout requests, focus changes, timer notifications and destruction. Visibility combines the
 * control's own flag with one inherited from its parent.
 */
#include "uitoolkit/ControlUI.h"

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI()
{
    if (manager_ != nullptr) {
        // The manager is told of every control destroyed while attached to it.
        manager_->ControlGone(this);
    }
}

std::wstring CControlUI::GetClass() const
{
    return L"ControlUI";
}

void* CControlUI::GetInterface(std::wstring_view name)
{
    return name == L"Control" ? this : nullptr;
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init)
{
    manager_ = manager;
    parent_ = parent;
    // Only a join with init set runs the manager's InitControl; a null manager just clears the
    // pointer.
    if (init && manager_ != nullptr) {
        manager_->InitControl(this);
    }
}

void CControlUI::SetText(const std::wstring& text)
{
    // Setting the same text does not repaint.
    if (text_ == text) {
        return;
    }
    text_ = text;
    Invalidate();
}

void CControlUI::SetPos(RECT rect, bool needInvalidate)
{
    // An inverted rectangle is collapsed to zero width or height: right 5 with left 10 becomes 10.
    if (rect.right < rect.left) {
        rect.right = rect.left;
    }
    if (rect.bottom < rect.top) {
        rect.bottom = rect.top;
    }
    // A floating control records its new place as offset and size, so the parent's next layout
    // puts it back there. Example: a parent at 100,50 and rect 120,60,170,80 give offset 20,10 and
    // size 50,20.
    if (float_ && parent_ != nullptr) {
        const RECT& parentRect = parent_->GetPos();
        fixedXY_ = {rect.left - parentRect.left, rect.top - parentRect.top};
        fixedSize_ = {rect.Width(), rect.Height()};
    }
    rect_ = rect;
    // Setting a position satisfies any pending update request.
    updateNeeded_ = false;
    if (needInvalidate) {
        Invalidate();
    }
}

void CControlUI::SetPadding(RECT padding)
{
    padding_ = padding;
    // Padding, offset, fixed size and float change the parent's layout, not only this control's
    // pixels, so the parent is asked to update.
    NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE offset)
{
    fixedXY_ = offset;
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int width)
{
    // Negative sizes are ignored; 0 is accepted and marks the control elastic in box layouts.
    if (width < 0) {
        return;
    }
    fixedSize_.cx = width;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int height)
{
    if (height < 0) {
        return;
    }
    fixedSize_.cy = height;
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool floating)
{
    float_ = floating;
    NeedParentUpdate();
}

SIZE CControlUI::EstimateSize(SIZE)
{
    // The estimate is the fixed size, whatever space is available.
    return fixedSize_;
}

void CControlUI::SetVisible(bool visible)
{
    if (visible_ == visible) {
        return;
    }
    // wasVisible includes the inherited flag, so the parent re-lays out only when the combined
    // visibility changes, not when hiding a control inside a hidden parent.
    const bool wasVisible = IsVisible();
    visible_ = visible;
    // A focused control that hides drops the window's focus, so it no longer holds the focus while
    // hidden.
    if (focused_ && !visible && manager_ != nullptr) {
        manager_->SetFocus(nullptr);
    }
    if (IsVisible() != wasVisible) {
        NeedParentUpdate();
    }
}

void CControlUI::SetInternVisible(bool visible)
{
    internVisible_ = visible;
    if (!visible && focused_ && manager_ != nullptr) {
        manager_->SetFocus(nullptr);
    }
}

void CControlUI::SetEnabled(bool enabled)
{
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    Invalidate();
}

void CControlUI::SetFocus()
{
    if (manager_ != nullptr) {
        manager_->SetFocus(this);
    }
}

void CControlUI::SetBkColor(std::uint32_t argb)
{
    bkColor_ = argb;
    Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& description)
{
    if (bkImage_ == description) {
        return;
    }
    bkImage_ = description;
    Invalidate();
}

void CControlUI::SetBorderColor(std::uint32_t argb)
{
    borderColor_ = argb;
    Invalidate();
}

void CControlUI::SetBorderSize(int size)
{
    borderSize_ = size;
    Invalidate();
}

void CControlUI::DoEvent(TEventUI& event)
{
    // SetFocus and KillFocus only track focused_ and repaint for the focus mark; timers become a
    // "timer" notification carrying the event's wParam and lParam.
    if (event.type == UIEvent::SetFocus) {
        focused_ = true;
        Invalidate();
    } else if (event.type == UIEvent::KillFocus) {
        focused_ = false;
        Invalidate();
    } else if (event.type == UIEvent::Timer && manager_ != nullptr) {
        manager_->SendNotify(this, L"timer", event.wParam, event.lParam);
    }
}

bool CControlUI::Activate()
{
    return IsVisible() && IsEnabled();
}

void CControlUI::DoPaint(cairo_t* context, const RECT& paint)
{
    const RECT& r = rect_;
    if (r.right <= paint.left || r.left >= paint.right || r.bottom <= paint.top || r.top >= paint.bottom) {
        return;
    }
    // Clipping keeps every paint step inside the control; save and restore undo the clip before
    // siblings paint.
    cairo_save(context);
    cairo_rectangle(context, r.left, r.top, r.Width(), r.Height());
    cairo_clip(context);
    // The steps run in order: background colour, background image, state image, text, border, and
    // last the focus mark on top.
    PaintBkColor(context);
    PaintBkImage(context);
    PaintStatusImage(context);
    PaintText(context);
    PaintBorder(context);
    if (focused_ && manager_ != nullptr && manager_->ShowsFocusMark()) {
        PaintFocusMark(context);
    }
    cairo_restore(context);
}

void CControlUI::PaintFocusMark(cairo_t* context)
{
    // Light and dark dashes, so the mark shows on any skin colour.
    const double dashes[] = {2.0};
    cairo_save(context);
    cairo_set_line_width(context, 1.0);
    // The 1.5 inset puts the 1-pixel line on pixel centres one pixel inside the edge.
    cairo_rectangle(context, rect_.left + 1.5, rect_.top + 1.5, rect_.Width() - 3.0, rect_.Height() - 3.0);
    cairo_set_source_rgb(context, 1.0, 1.0, 1.0);
    // The solid white stroke keeps the path, so the dashed dark stroke lands on the same rectangle
    // and its gaps show white.
    cairo_stroke_preserve(context);
    cairo_set_dash(context, dashes, 1, 0.0);
    cairo_set_source_rgb(context, 0.1, 0.1, 0.1);
    cairo_stroke(context);
    cairo_restore(context);
}

void CControlUI::PaintBkColor(cairo_t* context)
{
    CRenderEngine::FillColor(context, rect_, bkColor_);
}

void CControlUI::PaintBkImage(cairo_t* context)
{
    if (manager_ != nullptr) {
        CRenderEngine::DrawImage(context, *manager_, rect_, bkImage_);
    }
}

void CControlUI::PaintStatusImage(cairo_t*) {}

void CControlUI::PaintText(cairo_t*) {}

void CControlUI::PaintBorder(cairo_t* context)
{
    CRenderEngine::DrawBorder(context, rect_, borderSize_, borderColor_);
}

void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"pos") {
        // Example: a pos with left 10, top 20, right 110, bottom 50 gives offset 10,20 and size
        // 100,30. A negative extent leaves that size unchanged, and the fields are written
        // directly so only one update is requested.
        const RECT pos = ParseRect(value);
        fixedXY_ = {pos.left, pos.top};
        if (pos.right - pos.left >= 0) {
            fixedSize_.cx = pos.right - pos.left;
        }
        if (pos.bottom - pos.top >= 0) {
            fixedSize_.cy = pos.bottom - pos.top;
        }
        NeedParentUpdate();
    } else if (name == L"padding") {
        SetPadding(ParseRect(value));
    } else if (name == L"name") {
        SetName(value);
    } else if (name == L"text") {
        SetText(value);
    } else if (name == L"tooltip") {
        SetToolTip(value);
    } else if (name == L"width") {
        SetFixedWidth(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else if (name == L"height") {
        SetFixedHeight(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else if (name == L"minwidth") {
        // Minimum and maximum sizes are stored without requesting a layout; nothing re-reads them
        // until the parent lays out again.
        minSize_.cx = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    } else if (name == L"minheight") {
        minSize_.cy = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    } else if (name == L"maxwidth") {
        maxSize_.cx = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    } else if (name == L"maxheight") {
        maxSize_.cy = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    } else if (name == L"float") {
        SetFloat(ParseBool(value));
    } else if (name == L"visible") {
        SetVisible(ParseBool(value));
    } else if (name == L"enabled") {
        SetEnabled(ParseBool(value));
    } else if (name == L"bkcolor") {
        SetBkColor(ParseColor(value));
    } else if (name == L"bordercolor") {
        SetBorderColor(ParseColor(value));
    } else if (name == L"bordersize") {
        SetBorderSize(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else if (name == L"bkimage") {
        SetBkImage(value);
    }
}

CControlUI* CControlUI::FindControl(const FindControlProc& proc, UINT flags)
{
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) {
        return nullptr;
    }
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) {
        return nullptr;
    }
    // With no children, the procedure decides alone, so UIFIND_HITTEST and UIFIND_TOP_FIRST change
    // nothing here.
    return proc(this);
}

void CControlUI::Invalidate()
{
    // Hidden or unattached controls do not repaint; no rectangle is passed to the manager.
    if (manager_ != nullptr && IsVisible()) {
        manager_->Invalidate();
    }
}

void CControlUI::NeedUpdate()
{
    // The flag stays set until the next SetPos clears it.
    updateNeeded_ = true;
    if (manager_ != nullptr) {
        manager_->NeedUpdate();
    }
    Invalidate();
}

void CControlUI::NeedParentUpdate()
{
    // A control with no parent marks itself instead.
    if (parent_ != nullptr) {
        parent_->NeedUpdate();
    } else {
        NeedUpdate();
    }
}

void CControlUI::CallNotifyDelegates(Notification& msg)
{
    // Delegates run in the order they were added.
    for (const auto& delegate : delegates_) {
        delegate(msg);
    }
}

}  // namespace SkinUI
