/*
 * Lays out this container's children with ArrangeBox from BoxLayout.h.
 */
#include "uitoolkit/VerticalLayoutUI.h"

#include "uitoolkit/BoxLayout.h"

namespace SkinUI {

std::wstring CVerticalLayoutUI::GetClass() const
{
    return L"VerticalLayoutUI";
}

void* CVerticalLayoutUI::GetInterface(std::wstring_view name)
{
    return name == L"VerticalLayout" ? this : CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(RECT rect, bool needInvalidate)
{
    // The control's own rectangle is stored first so that InnerRect reflects it.
    CControlUI::SetPos(rect, needInvalidate);
    ArrangeBox(*this, items_, InnerRect(), childPadding_, true);
}

}  // namespace SkinUI
