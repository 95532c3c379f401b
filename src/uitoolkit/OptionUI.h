#pragma once

#include "uitoolkit/ButtonUI.h"

namespace SkinUI {

// A button with a selected state, drawn with "selectedimage" while selected. Options of one
// "group" in a window exclude each other: selecting one unselects the others silently.
// "selectchanged" is raised on every change of an option without a group, and only on
// selection for a grouped one. A click raises "click" first, then toggles an option without
// a group or selects a grouped one.
class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;

    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;

    bool IsSelected() const { return selected_; }
    void Selected(bool selected);
    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group);
    void SetSelectedImage(const std::wstring& description);

    bool Activate() override;
    void PaintStatusImage(cairo_t* context) override;
    void PaintText(cairo_t* context) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    bool selected_ = false;
    std::wstring group_;
    std::wstring selectedImage_;
    std::wstring selectedHotImage_;
    std::uint32_t selectedTextColor_ = 0;
};

}  // namespace SkinUI
