#pragma once

#include <memory>
#include <string>

#include "uitoolkit/NotifyRouter.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/ShadowWnd.h"
#include "uitoolkit/SkinResources.h"
#include "uitoolkit/WindowWnd.h"

namespace SkinUI {

// A borderless window painted entirely from a skin. On WM_CREATE it loads the skin's markup,
// builds the control tree into its paint manager, adds itself as notifier and message
// pre-filter, makes the shadow companion when the skin asks for one, and calls InitWindow.
// Messages go to the matching On* handler first, then CustomMessage, then the paint manager,
// then the default procedure. A skin that cannot be loaded ends the process with exit code 1
// after telling the user "加载资源文件失败". Main thread only.
class CSkinWindowBase : public CWindowWnd,
                        public CNotifyRouter,
                        public INotifyUI,
                        public IMessageFilterUI,
                        public IMarkupBuilderCallback {
public:
    CSkinWindowBase();
    ~CSkinWindowBase() override;

    CPaintManagerUI& PaintManager() { return paintManager_; }
    CControlUI* FindControl(const std::wstring& name) const { return paintManager_.FindControl(name); }

    // Every notification of the window's controls; by default a "click" goes to DefaultClick.
    void Notify(Notification& msg) override;
    // The pre-filter: Return and Escape go to DefaultKeyResponse first.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Unknown markup elements: none by default.
    CControlUI* CreateControl(const std::wstring& elementName) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowDestroyed() override;
    UINT ClassStyle() const override { return 8; }

    virtual void InitWindow() {}
    // "btn_close" closes with 1, "btn_min" minimises, "btn_max" and "btn_restore" maximise and
    // restore.
    virtual void DefaultClick(Notification& msg);
    virtual std::wstring SkinFolder() const = 0;
    virtual std::wstring SkinFile() const = 0;
    // Escape closes with 1 and is taken (1); Return is left alone (0).
    virtual LRESULT DefaultKeyResponse(WPARAM key);
    virtual SkinSourceKind SkinSource() const { return SkinSourceKind::ZipResource; }
    virtual std::wstring SkinArchiveName() const { return {}; }
    virtual int SkinResourceId() const { return 150; }

    virtual LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcActivate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseHover(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnChar(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKillFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSetFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonUp(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Every message the handlers above leave, before the paint manager sees it.
    virtual LRESULT CustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnShowWindow(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual std::uint32_t WindowStyle() const;

    CPaintManagerUI paintManager_;

private:
    LRESULT Route(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    bool LoadSkinSource();
    // The root element's "icon" image becomes the window's icon (_NET_WM_ICON on X11).
    void ShowSkinIcon();
    [[noreturn]] void FailToLoadSkin(const std::wstring& reason);

    std::unique_ptr<CShadowWnd> shadow_;
};

}  // namespace SkinUI
