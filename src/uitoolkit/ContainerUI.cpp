/*
 * Keeps a container's owned child list and the recursion over it. Adding attaches a child to the
 * container's manager and visibility; removing takes it out and deletes it, deferred through the
 * manager when there is one. SetManager, SetVisible, SetInternVisible, SetPos, DoPaint and
 * FindControl each handle the container and then walk its children. The plain layout stretches
 * each non-floating child over the inner rectangle less its padding.
 */
#include "uitoolkit/ContainerUI.h"

#include <algorithm>

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"

namespace SkinUI {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
    // The destructor deletes children directly, without the deferred cleanup that Remove uses.
    for (CControlUI* item : items_) {
        delete item;
    }
}

std::wstring CContainerUI::GetClass() const
{
    return L"ContainerUI";
}

void* CContainerUI::GetInterface(std::wstring_view name)
{
    if (name == L"IContainer") {
        return static_cast<IContainerUI*>(this);
    }
    if (name == L"Container") {
        return this;
    }
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const
{
    // Out-of-range indices give null rather than failing.
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const
{
    const auto found = std::find(items_.begin(), items_.end(), control);
    // Gives -1 when the control is not a child.
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

int CContainerUI::GetCount() const
{
    return static_cast<int>(items_.size());
}

bool CContainerUI::Add(CControlUI* control)
{
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index)
{
    // index may equal the count, which appends; a null control or an index outside 0..count is
    // refused and the control is not taken over.
    if (control == nullptr || index < 0 || index > GetCount()) {
        return false;
    }
    // With a manager, the child joins with init set so the manager initialises it; without one it
    // only records this container as its parent.
    if (manager_ != nullptr) {
        control->SetManager(manager_, this, true);
    } else {
        control->SetManager(nullptr, this, false);
    }
    // A child added to a hidden container starts with its inherited flag cleared, so IsVisible
    // stays consistent down the tree.
    if (!IsVisible()) {
        control->SetInternVisible(false);
    }
    items_.insert(items_.begin() + index, control);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control)
{
    const auto found = std::find(items_.begin(), items_.end(), control);
    if (found == items_.end()) {
        return false;
    }
    items_.erase(found);
    if (manager_ != nullptr) {
        manager_->AddDelayedCleanup(control);
    } else {
        // Without a manager there is no cleanup queue, so the child is deleted at once.
        delete control;
    }
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll()
{
    // Removing from the back means no erase has to shift the remaining elements.
    while (!items_.empty()) {
        Remove(items_.back());
    }
}

void CContainerUI::SetInset(RECT inset)
{
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding)
{
    childPadding_ = padding;
    NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init)
{
    // Children are attached before the container, so their InitControl calls run before the
    // container's own.
    for (CControlUI* item : items_) {
        item->SetManager(manager, this, init);
    }
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetVisible(bool visible)
{
    // Only a change of the container's own flag propagates; children get the combined IsVisible,
    // so a container shown inside a hidden parent keeps them hidden.
    if (visible_ == visible) {
        return;
    }
    CControlUI::SetVisible(visible);
    for (CControlUI* item : items_) {
        item->SetInternVisible(IsVisible());
    }
}

void CContainerUI::SetInternVisible(bool visible)
{
    // The inherited flag is passed down as the combined visibility, so hiding an ancestor hides
    // the whole subtree.
    CControlUI::SetInternVisible(visible);
    for (CControlUI* item : items_) {
        item->SetInternVisible(IsVisible());
    }
}

RECT CContainerUI::InnerRect() const
{
    // Example: rect 0,0,200,100 with inset 10,5,10,5 gives 10,5,190,95.
    return {rect_.left + inset_.left, rect_.top + inset_.top, rect_.right - inset_.right,
            rect_.bottom - inset_.bottom};
}

void CContainerUI::SetFloatPos(CControlUI* child)
{
    const SIZE offset = child->GetFixedXY();
    const int left = rect_.left + offset.cx;
    const int top = rect_.top + offset.cy;
    child->SetPos({left, top, left + child->GetFixedWidth(), top + child->GetFixedHeight()}, false);
}

void CContainerUI::SetPos(RECT rect, bool needInvalidate)
{
    // The container's own rectangle is set first, since InnerRect and SetFloatPos read rect_.
    CControlUI::SetPos(rect, needInvalidate);
    const RECT inner = InnerRect();
    for (CControlUI* item : items_) {
        if (!item->IsVisible()) {
            continue;
        }
        if (item->IsFloat()) {
            SetFloatPos(item);
            continue;
        }
        const RECT padding = item->GetPadding();
        // Every non-floating child gets the whole inner rectangle less its own padding, so
        // children overlap and later ones paint on top.
        item->SetPos({inner.left + padding.left, inner.top + padding.top, inner.right - padding.right,
                      inner.bottom - padding.bottom},
                     false);
    }
}

void CContainerUI::DoPaint(cairo_t* context, const RECT& paint)
{
    const RECT& r = rect_;
    // The container and its whole subtree are skipped when its rectangle misses the paint
    // rectangle.
    if (r.right <= paint.left || r.left >= paint.right || r.bottom <= paint.top || r.top >= paint.bottom) {
        return;
    }
    CControlUI::DoPaint(context, paint);
    for (CControlUI* item : items_) {
        if (item->IsVisible()) {
            item->DoPaint(context, paint);
        }
    }
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"inset") {
        SetInset(ParseRect(value));
    } else if (name == L"childpadding") {
        // wcstol reads a leading decimal integer; text that does not start with one gives 0.
        SetChildPadding(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

CControlUI* CContainerUI::FindControl(const FindControlProc& proc, UINT flags)
{
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) {
        return nullptr;
    }
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) {
        return nullptr;
    }
    // With UIFIND_HITTEST the container must pass the procedure first, so a container it rejects
    // hides its whole subtree.
    if ((flags & UIFIND_HITTEST) != 0 && proc(this) == nullptr) {
        return nullptr;
    }
    // UIFIND_TOP_FIRST searches from the last child, which paints on top, so the topmost match
    // wins.
    if ((flags & UIFIND_TOP_FIRST) != 0) {
        for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
            if (CControlUI* found = (*item)->FindControl(proc, flags)) {
                return found;
            }
        }
    } else {
        for (CControlUI* item : items_) {
            if (CControlUI* found = item->FindControl(proc, flags)) {
                return found;
            }
        }
    }
    // The container itself is the answer only when no child matched.
    return proc(this);
}

}  // namespace SkinUI
