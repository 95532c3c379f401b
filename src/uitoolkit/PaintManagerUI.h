#pragma once

#include <cairo.h>
#include <pango/pango-font.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "uitoolkit/ControlUI.h"
#include "uitoolkit/UIDefines.h"

namespace SkinUI {

// One font of a window's list, numbered by its place in the markup.
struct TFontInfo {
    std::wstring name;
    int size = 12;
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

// The per-window half of the toolkit: it owns the control tree, the window's fonts and
// decoded images, and keeps the hot, pushed and focused controls, the control timers, the
// option groups and the notifiers. It turns the window's messages into control events and
// paints the tree into a frame for the display. Owned by the skinned window; its thread only.
class CToolTipWnd;

class CPaintManagerUI {
public:
    // How long the pointer rests on a control before its tooltip shows, as desktops wait.
    static constexpr UINT kToolTipDelayMs = 500;

    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    void Init(HWND window);
    HWND GetPaintWindow() const { return window_; }

    // Takes ownership of the tree; "windowinit" follows with the first paint.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_; }
    // Called as a control joins the tree: registers its name.
    void InitControl(CControlUI* control);
    // A control is being deleted: forget every reference to it.
    void ControlGone(CControlUI* control);
    void AddDelayedCleanup(CControlUI* control);

    CControlUI* FindControl(const std::wstring& name) const;
    // The topmost visible control at a client point.
    CControlUI* FindControl(POINT point) const;

    // Window settings from the markup's root element.
    SIZE GetInitSize() const { return initSize_; }
    void SetInitSize(int width, int height);
    RECT GetCaptionRect() const { return caption_; }
    void SetCaptionRect(RECT caption) { caption_ = caption; }
    RECT GetSizeBox() const { return sizeBox_; }
    void SetSizeBox(RECT sizeBox) { sizeBox_ = sizeBox; }
    SIZE GetRoundCorner() const { return roundCorner_; }
    void SetRoundCorner(SIZE corner) { roundCorner_ = corner; }
    SIZE GetMinInfo() const { return minInfo_; }
    void SetMinInfo(SIZE size) { minInfo_ = size; }
    SIZE GetMaxInfo() const { return maxInfo_; }
    void SetMaxInfo(SIZE size) { maxInfo_ = size; }
    SIZE GetSizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(SIZE size) { sizeGrip_ = size; }
    std::uint32_t GetDefaultFontColor() const { return defaultFontColor_; }
    void SetDefaultFontColor(std::uint32_t argb) { defaultFontColor_ = argb; }
    std::uint32_t GetDefaultDisabledColor() const { return defaultDisabledColor_; }
    void SetDefaultDisabledColor(std::uint32_t argb) { defaultDisabledColor_ = argb; }

    // The root element's other settings ("shadow", "shadowimage", ...), as written.
    void SetWindowAttribute(const std::wstring& name, const std::wstring& value) { windowAttributes_[name] = value; }
    std::wstring GetWindowAttribute(const std::wstring& name) const;

    // Fonts: index -1 (or one out of the list) means the default font.
    int AddFont(const TFontInfo& font, bool isDefault);
    const TFontInfo& GetFont(int index) const;
    PangoFontDescription* GetFontDescription(int index);
    int GetFontHeight(int index) const;

    // The decoded image of a skin file; null when it is missing or not a PNG. Cached. Above
    // scale 1 the file's "@2x" twin is taken when the skin has it, with a device scale of 2.
    cairo_surface_t* GetImage(const std::wstring& file);

    // "Default" element: attributes every control of a class gets before its own.
    void AddDefaultAttributeList(const std::wstring& controlName, const std::vector<std::pair<std::wstring, std::wstring>>& attributes);
    const std::vector<std::pair<std::wstring, std::wstring>>* GetDefaultAttributeList(const std::wstring& controlName) const;

    bool SetControlTimer(CControlUI* control, UINT id, UINT elapseMs);
    bool KillControlTimer(CControlUI* control, UINT id);

    CControlUI* GetFocus() const { return focus_; }
    void SetFocus(CControlUI* control);
    // Tab and Shift+Tab: the next (or previous) visible, enabled, focusable control in markup
    // order, wrapping around. Focus moved this way is marked until the pointer takes over.
    bool MoveFocus(bool forward);
    bool ShowsFocusMark() const { return focusMark_; }

    // The tooltip shown now, or null.
    const CToolTipWnd* GetShownToolTip() const;
    // The window is gone: its tooltip goes with it.
    void WindowGone();

    void AddOptionGroup(const std::wstring& group, CControlUI* control);
    const std::vector<CControlUI*>& GetOptionGroup(const std::wstring& group) const;
    void RemoveOptionGroup(const std::wstring& group, CControlUI* control);

    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    void SendNotify(CControlUI* sender, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendNotify(Notification& msg);

    void NeedUpdate() { updateNeeded_ = true; }
    // Lays the tree out now when it needs it, so that positions can be read before a paint.
    void LayoutNow() { Layout(); }
    void Invalidate();
    // Paints the tree into a frame and hands it to the display; `paintCount` counts them.
    void Paint();
    int PaintCount() const { return paintCount_; }
    // Paints into `frame` only, at the display's scale, for snapshots and measurements.
    void Render(platform::Frame& frame);

    // Messages of the window, after the window's own handlers; true when handled.
    bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    struct ControlTimer {
        CControlUI* control;
        UINT id;
        UINT windowTimerId;
    };

    void Layout();
    void SendEvent(CControlUI* control, UIEvent type, POINT point, WPARAM wParam = 0, WPARAM keyState = 0,
                   int clicks = 1);
    void UpdateHot(POINT point);
    void HideToolTip();
    void ShowToolTip();

    HWND window_ = nullptr;
    CControlUI* root_ = nullptr;
    std::map<std::wstring, CControlUI*> names_;
    std::vector<CControlUI*> delayedCleanup_;
    SIZE initSize_;
    RECT caption_;
    RECT sizeBox_;
    SIZE roundCorner_;
    SIZE minInfo_;
    SIZE maxInfo_;
    SIZE sizeGrip_;
    std::uint32_t defaultFontColor_ = 0xFF000000;
    std::uint32_t defaultDisabledColor_ = 0xFFA7A6AA;
    std::map<std::wstring, std::wstring> windowAttributes_;
    std::vector<TFontInfo> fonts_;
    std::vector<PangoFontDescription*> fontDescriptions_;
    TFontInfo defaultFont_;
    PangoFontDescription* defaultFontDescription_ = nullptr;
    std::map<std::wstring, cairo_surface_t*> images_;
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> defaultAttributes_;
    std::vector<ControlTimer> timers_;
    UINT nextTimerId_ = 0x7000;
    std::map<std::wstring, std::vector<CControlUI*>> optionGroups_;
    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> preFilters_;
    CControlUI* focus_ = nullptr;
    CControlUI* hot_ = nullptr;
    CControlUI* pressed_ = nullptr;
    POINT lastMouse_;
    bool updateNeeded_ = true;
    bool firstLayout_ = true;
    bool focusMark_ = false;
    std::unique_ptr<CToolTipWnd> toolTip_;
    int paintCount_ = 0;
};

}  // namespace SkinUI
