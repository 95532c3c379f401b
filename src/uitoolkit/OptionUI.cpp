/*
 * Implements a selectable button whose group membership is mirrored in the paint manager's
 * option-group lists. SetGroup, SetManager and the destructor keep the manager's list for group_
 * in step with this option, and Selected walks that list to clear the other members. While
 * selected, painting prefers the selected images and text color; otherwise it falls back to the
 * button's own painting.
 */
#include "uitoolkit/OptionUI.h"

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

COptionUI::~COptionUI()
{
    // Leaving the group here keeps a later Selected on another member from reaching this option
    // after it is destroyed.
    if (manager_ != nullptr && !group_.empty()) {
        manager_->RemoveOptionGroup(group_, this);
    }
}

std::wstring COptionUI::GetClass() const
{
    return L"OptionUI";
}

void* COptionUI::GetInterface(std::wstring_view name)
{
    return name == L"Option" ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init)
{
    // The old manager's list is left only when the manager changes. Re-adding to the same manager
    // adds no duplicate, because AddOptionGroup checks for one.
    if (manager_ != nullptr && manager_ != manager && !group_.empty()) {
        manager_->RemoveOptionGroup(group_, this);
    }
    CButtonUI::SetManager(manager, parent, init);
    if (manager_ != nullptr && !group_.empty()) {
        manager_->AddOptionGroup(group_, this);
    }
}

void COptionUI::SetGroup(const std::wstring& group)
{
    if (group_ == group) {
        return;
    }
    if (manager_ != nullptr && !group_.empty()) {
        manager_->RemoveOptionGroup(group_, this);
    }
    group_ = group;
    if (manager_ != nullptr && !group_.empty()) {
        manager_->AddOptionGroup(group_, this);
    }
}

void COptionUI::Selected(bool selected)
{
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    Invalidate();
    if (manager_ == nullptr) {
        return;
    }
    if (group_.empty()) {
        manager_->SendNotify(this, L"selectchanged");
        return;
    }
    // Unselecting a grouped option raises nothing.
    if (!selected_) {
        return;
    }
    for (CControlUI* member : manager_->GetOptionGroup(group_)) {
        // GetInterface("Option") skips non-option members. The others are cleared directly rather
        // than through Selected, so they raise no notification.
        auto* other = static_cast<COptionUI*>(member->GetInterface(L"Option"));
        if (other != nullptr && other != this && other->selected_) {
            other->selected_ = false;
            other->Invalidate();
        }
    }
    manager_->SendNotify(this, L"selectchanged");
}

void COptionUI::SetSelectedImage(const std::wstring& description)
{
    selectedImage_ = description;
    Invalidate();
}

bool COptionUI::Activate()
{
    if (!CButtonUI::Activate()) {
        return false;
    }
    // When the button refuses activation, the selection stays as it was.
    Selected(group_.empty() ? !selected_ : true);
    return true;
}

void COptionUI::PaintStatusImage(cairo_t* context)
{
    if (manager_ != nullptr && selected_) {
        // A hot, selected option tries selectedhotimage first. If neither selected image draws,
        // the button's own status image is used.
        if (hot_ && CRenderEngine::DrawImage(context, *manager_, rect_, selectedHotImage_)) {
            return;
        }
        if (CRenderEngine::DrawImage(context, *manager_, rect_, selectedImage_)) {
            return;
        }
    }
    CButtonUI::PaintStatusImage(context);
}

void COptionUI::PaintText(cairo_t* context)
{
    // A selectedtextcolor of 0 means none is set, and the button's text painting is used.
    if (selected_ && selectedTextColor_ != 0 && manager_ != nullptr) {
        CRenderEngine::DrawText(context, *manager_, TextRect(), text_, StateTextColor(selectedTextColor_), font_,
                                textStyle_);
        return;
    }
    CButtonUI::PaintText(context);
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"group") {
        SetGroup(value);
    } else if (name == L"selected") {
        // Attribute order matters. If "selected" comes before "group", the option has no group
        // yet, so it raises selectchanged as an ungrouped option and clears no other member.
        Selected(ParseBool(value));
    } else if (name == L"selectedimage") {
        SetSelectedImage(value);
    } else if (name == L"selectedhotimage") {
        selectedHotImage_ = value;
    } else if (name == L"selectedtextcolor") {
        selectedTextColor_ = ParseColor(value);
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
