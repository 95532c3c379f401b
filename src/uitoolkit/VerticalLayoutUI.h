#pragma once

#include "uitoolkit/ContainerUI.h"

namespace SkinUI {

// A container that stacks its children vertically (BoxLayout.h).
class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
};

}  // namespace SkinUI
