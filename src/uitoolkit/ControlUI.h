#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "uitoolkit/UIDefines.h"

namespace SkinUI {

class CPaintManagerUI;

using FindControlProc = std::function<CControlUI*(CControlUI*)>;
// A delegate on one control; it sees the control's notifications before the window does.
using NotifyDelegate = std::function<void(Notification&)>;

// A node of a window's control tree: a rectangle with a background, a border, a text and
// attributes read from markup. Its parent owns it (the root is owned by the paint manager);
// it lives on the window's thread. Layout gives it a rectangle in client coordinates
// through SetPos; painting asks it to draw into the window's context.
class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual std::wstring GetClass() const;
    // The control as the named kind ("Control", "Label", "Button", "Container", ...), or null.
    virtual void* GetInterface(std::wstring_view name);

    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    CPaintManagerUI* GetManager() const { return manager_; }
    CControlUI* GetParent() const { return parent_; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init);

    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);
    const std::wstring& GetToolTip() const { return toolTip_; }
    void SetToolTip(const std::wstring& text) { toolTip_ = text; }
    std::uintptr_t GetTag() const { return tag_; }
    void SetTag(std::uintptr_t tag) { tag_ = tag; }

    // Layout. The rectangle is in client coordinates of the window.
    const RECT& GetPos() const { return rect_; }
    // A floating control also keeps the new place as its offset from the parent and its size.
    virtual void SetPos(RECT rect, bool needInvalidate = true);
    int GetWidth() const { return rect_.Width(); }
    int GetHeight() const { return rect_.Height(); }
    RECT GetPadding() const { return padding_; }
    void SetPadding(RECT padding);
    SIZE GetFixedXY() const { return fixedXY_; }
    void SetFixedXY(SIZE offset);
    int GetFixedWidth() const { return fixedSize_.cx; }
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return fixedSize_.cy; }
    void SetFixedHeight(int height);
    int GetMinWidth() const { return minSize_.cx; }
    int GetMaxWidth() const { return maxSize_.cx; }
    int GetMinHeight() const { return minSize_.cy; }
    int GetMaxHeight() const { return maxSize_.cy; }
    bool IsFloat() const { return float_; }
    void SetFloat(bool floating);
    virtual SIZE EstimateSize(SIZE available);

    // Visible only when shown itself and inside a visible parent.
    virtual bool IsVisible() const { return visible_ && internVisible_; }
    virtual void SetVisible(bool visible);
    virtual void SetInternVisible(bool visible);
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool IsFocused() const { return focused_; }
    void SetFocus();
    virtual bool IsFocusable() const { return false; }

    std::uint32_t GetBkColor() const { return bkColor_; }
    void SetBkColor(std::uint32_t argb);
    const std::wstring& GetBkImage() const { return bkImage_; }
    void SetBkImage(const std::wstring& description);
    void SetBorderColor(std::uint32_t argb);
    void SetBorderSize(int size);

    virtual void DoEvent(TEventUI& event);
    // Keyboard or programmatic activation; false when the control is not enabled and visible.
    virtual bool Activate();

    // Draws the control where it intersects `paint`.
    virtual void DoPaint(cairo_t* context, const RECT& paint);
    virtual void PaintBkColor(cairo_t* context);
    virtual void PaintBkImage(cairo_t* context);
    virtual void PaintStatusImage(cairo_t* context);
    virtual void PaintText(cairo_t* context);
    virtual void PaintBorder(cairo_t* context);
    // The dotted frame of the control that has the keyboard's focus after Tab.
    virtual void PaintFocusMark(cairo_t* context);

    virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
    // The first control of the subtree the procedure accepts, under the UIFIND_ flags.
    virtual CControlUI* FindControl(const FindControlProc& proc, UINT flags);

    void Invalidate();
    bool IsUpdateNeeded() const { return updateNeeded_; }
    void NeedUpdate();
    void NeedParentUpdate();
    // Once, after the control joined a window.
    virtual void DoInit() {}

    void AddNotifyDelegate(NotifyDelegate delegate) { delegates_.push_back(std::move(delegate)); }
    void CallNotifyDelegates(Notification& msg);

protected:
    CPaintManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    std::wstring name_;
    std::wstring text_;
    std::wstring toolTip_;
    std::uintptr_t tag_ = 0;
    RECT rect_;
    RECT padding_;
    SIZE fixedXY_;
    SIZE fixedSize_;
    SIZE minSize_;
    SIZE maxSize_{9999, 9999};
    bool float_ = false;
    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool focused_ = false;
    bool updateNeeded_ = true;
    std::uint32_t bkColor_ = 0;
    std::uint32_t borderColor_ = 0;
    int borderSize_ = 0;
    std::wstring bkImage_;
    std::vector<NotifyDelegate> delegates_;
};

}  // namespace SkinUI
