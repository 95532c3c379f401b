/*
 * Keeps exactly one child of the container visible, the page at currentIndex_, and keeps that
 * index pointing at the same page as children are added, removed or selected. AddAt and
 * SetAttribute set each page's visibility from the index, Remove shifts the index, and SelectItem
 * relays out the parent and raises "tabselect".
 */
#include "uitoolkit/TabLayoutUI.h"

#include "uitoolkit/PaintManagerUI.h"

namespace SkinUI {

std::wstring CTabLayoutUI::GetClass() const
{
    return L"TabLayoutUI";
}

void* CTabLayoutUI::GetInterface(std::wstring_view name)
{
    return name == L"TabLayout" ? this : CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index)
{
    if (!CContainerUI::AddAt(control, index)) {
        return false;
    }
    // A page inserted at the current index is shown; any other is hidden.
    control->SetVisible(index == currentIndex_);
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control)
{
    // The index is read before removal, while the control is still a child.
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) {
        return false;
    }
    // When the shown page goes, the first remaining page becomes current. When an earlier page
    // goes, the index drops by one to stay on the same page: with current 2, removing page 1 gives
    // 1.
    if (index == currentIndex_ && GetCount() > 0) {
        currentIndex_ = 0;
        items_.front()->SetVisible(true);
    } else if (index < currentIndex_) {
        --currentIndex_;
    }
    return true;
}

bool CTabLayoutUI::SelectItem(int index)
{
    if (index == currentIndex_ || index < 0 || index >= GetCount()) {
        return false;
    }
    const int oldIndex = currentIndex_;
    currentIndex_ = index;
    for (int i = 0; i < GetCount(); ++i) {
        items_[static_cast<std::size_t>(i)]->SetVisible(i == index);
    }
    // The parent is told to lay out again because a different child is now visible.
    NeedParentUpdate();
    if (manager_ != nullptr) {
        manager_->SendNotify(this, L"tabselect", static_cast<WPARAM>(index), oldIndex);
    }
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control)
{
    const int index = GetItemIndex(control);
    return index >= 0 && SelectItem(index);
}

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"selectedid") {
        // Sets the index as a decimal number without raising "tabselect".
        currentIndex_ = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
        for (int i = 0; i < GetCount(); ++i) {
            items_[static_cast<std::size_t>(i)]->SetVisible(i == currentIndex_);
        }
        return;
    }
    CContainerUI::SetAttribute(name, value);
}

}  // namespace SkinUI
