#pragma once

#include "uitoolkit/ContainerUI.h"

namespace SkinUI {

// A container showing one child at a time, the selected page, over its whole inner rectangle.
class CTabLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;

    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;

    int GetCurSel() const { return currentIndex_; }
    // Shows page `index` and raises "tabselect" (new index, old index). Selecting the current
    // page does nothing; an index outside the pages is refused. Both return false.
    bool SelectItem(int index);
    bool SelectItem(CControlUI* control);

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    int currentIndex_ = 0;
};

}  // namespace SkinUI
