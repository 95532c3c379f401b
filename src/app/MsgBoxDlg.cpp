/*
 * A skinned message box. The constructor stores the text, title and code, and InitWindow finds the
 * controls by their skin names and fills in those strings. Open then creates the popup window,
 * grows it to fit the text, centres it and shows it. Every answer goes through Close: 1 for OK, 2
 * for cancel or close. The object deletes itself when its window is destroyed, so it must live on
 * the heap and must not be touched afterwards.
 */
#include "app/MsgBoxDlg.h"

#include <algorithm>
#include <utility>

#include "platform/DisplayTypes.h"
#include "platform/DisplayWindows.h"
#include "uitoolkit/LabelUI.h"
#include "uitoolkit/RenderEngine.h"

CMsgBoxDlg::CMsgBoxDlg(std::wstring text, std::wstring title, std::wstring code)
    : text(std::move(text)), title(std::move(title)), code(std::move(code))
{
}

CMsgBoxDlg::~CMsgBoxDlg() = default;

bool CMsgBoxDlg::Open(SkinUI::HWND parent)
{
    if (Create(parent, title, platform::WS_POPUP, 0) == nullptr) {
        return false;
    }
    // Growing comes before centring so that the centred position already counts the added height.
    GrowToFitText();
    Centre();
    Show(true, true);
    return true;
}

void CMsgBoxDlg::GrowToFitText()
{
    auto* label = textLabel != nullptr ? static_cast<SkinUI::CLabelUI*>(textLabel->GetInterface(L"Label")) : nullptr;
    if (label == nullptr) {
        return;
    }
    // Layout runs first so that TextRect gives the label's laid-out size rather than a stale one.
    PaintManager().LayoutNow();
    const SkinUI::RECT area = label->TextRect();
    // Rounded line heights differ by a pixel between scales; the tallest keeps every line
    // whole whatever the display's scale.
    int needed = 0;
    for (const double scale : {platform::GetDisplayScale(), 1.0, 1.5, 2.0}) {
        needed = std::max(needed, SkinUI::CRenderEngine::MeasureText(PaintManager(), text, label->GetFont(),
                                                                     label->GetTextStyle(), area.Width(), scale)
                                      .cy);
    }
    // Example: a 60-pixel text area and a tallest measure of 84 pixels make the window 24 pixels
    // taller, with the same width and position.
    if (needed <= area.Height()) {
        return;
    }
    SkinUI::RECT bounds;
    platform::GetWindowRect(GetHWND(), bounds);
    platform::SetWindowPos(GetHWND(), nullptr, 0, 0, bounds.Width(), bounds.Height() + needed - area.Height(),
                           platform::SWP_NOMOVE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
}

void CMsgBoxDlg::OnWindowDestroyed()
{
    CSkinWindowBase::OnWindowDestroyed();
    // The window was the object's last user, so the dialog frees itself here.
    delete this;
}

void CMsgBoxDlg::InitWindow()
{
    closeButton = FindControl(L"btn_close");
    okButton = FindControl(L"btn_ok");
    cancelButton = FindControl(L"btn_cancel");
    textLabel = FindControl(L"lb_text");
    titleLabel = FindControl(L"lb_title");
    cancelBox = FindControl(L"hlt_btn_0");
    codeLabel = FindControl(L"lb_code");
    if (textLabel != nullptr) {
        textLabel->SetText(text);
    }
    if (titleLabel != nullptr) {
        titleLabel->SetText(title);
    }
    if (codeLabel != nullptr) {
        codeLabel->SetText(code);
    }
}

SkinUI::UINT CMsgBoxDlg::CancelAnswer() const
{
    const auto shown = [](const SkinUI::CControlUI* control) { return control != nullptr && control->IsVisible(); };
    // When neither a cancel nor a close button is shown, OK is the only answer the box offers, so
    // Escape and the system close count as OK.
    return shown(cancelButton) || shown(closeButton) ? 2 : 1;
}

SkinUI::LRESULT CMsgBoxDlg::DefaultKeyResponse(SkinUI::WPARAM key)
{
    if (key == platform::VK_ESCAPE) {
        Close(CancelAnswer());
        return 1;
    }
    if (key != platform::VK_RETURN) {
        return 0;
    }
    // A focused button answers for itself.
    SkinUI::CControlUI* focus = PaintManager().GetFocus();
    if (focus != nullptr && focus->GetInterface(L"Button") != nullptr) {
        return 0;
    }
    // Return with no button focused takes the OK answer.
    Close(1);
    return 1;
}

SkinUI::LRESULT CMsgBoxDlg::OnSysCommand(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam,
                                         bool& handled)
{
    // The system uses the low four bits of the command, so they are masked off before it is
    // compared with SC_CLOSE.
    if ((wParam & 0xFFF0) != platform::SC_CLOSE) {
        return CSkinWindowBase::OnSysCommand(message, wParam, lParam, handled);
    }
    Close(CancelAnswer());
    handled = true;
    return 0;
}

void CMsgBoxDlg::Notify(SkinUI::Notification& msg)
{
    if (msg.type != L"click") {
        return;
    }
    if (msg.sender == cancelButton || msg.sender == closeButton) {
        Close(2);
    } else if (msg.sender == okButton) {
        Close(1);
    }
}
