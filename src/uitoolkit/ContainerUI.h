#pragma once

#include <memory>
#include <vector>

#include "uitoolkit/ControlUI.h"

namespace SkinUI {

// The list side of a container, for code that only adds, removes and looks at children.
class IContainerUI {
public:
    virtual ~IContainerUI() = default;
    virtual CControlUI* GetItemAt(int index) const = 0;
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    virtual bool Remove(CControlUI* control) = 0;
    virtual void RemoveAll() = 0;
};

// A control with children, which it owns. The plain container gives every non-floating child
// its whole inner rectangle (its rectangle less "inset"); floating children sit at their
// "pos" offset from the container's corner. Later children paint over earlier ones.
class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    // Removes and deletes the child; the deletion waits for the window's cleanup message, so a
    // child removed while it raises a notification stays valid until that returns.
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;

    RECT GetInset() const { return inset_; }
    void SetInset(RECT inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void DoPaint(cairo_t* context, const RECT& paint) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    CControlUI* FindControl(const FindControlProc& proc, UINT flags) override;

protected:
    // The rectangle inside the inset, where children are laid out.
    RECT InnerRect() const;
    // Places a floating child by its offset and size, relative to this container.
    void SetFloatPos(CControlUI* child);

    std::vector<CControlUI*> items_;
    RECT inset_;
    int childPadding_ = 0;
};

}  // namespace SkinUI
