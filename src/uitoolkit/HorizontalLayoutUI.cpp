/*
 * Positions itself as a plain control, then has ArrangeBox lay out its items inside the inner
 * rectangle, with the child padding between them.
 */
#include "uitoolkit/HorizontalLayoutUI.h"

#include "uitoolkit/BoxLayout.h"

namespace SkinUI {

std::wstring CHorizontalLayoutUI::GetClass() const
{
    return L"HorizontalLayoutUI";
}

void* CHorizontalLayoutUI::GetInterface(std::wstring_view name)
{
    return name == L"HorizontalLayout" ? this : CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rect, bool needInvalidate)
{
    CControlUI::SetPos(rect, needInvalidate);
    ArrangeBox(*this, items_, InnerRect(), childPadding_, false);
}

}  // namespace SkinUI
