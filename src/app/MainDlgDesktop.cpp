#include <string>

#include "app/MainDlg.h"
#include "logger/Log.h"
#include "platform/ShellOpen.h"
#include "platform/TextConversion.h"
#include "uitoolkit/TabLayoutUI.h"

// How the window meets the desktop around it: the window manager's close and the helper
// programs it opens.

bool CMainDlg::OnWindowManagerClose()
{
    // X11 has no system menu to grey: a close from the title bar or Alt+F4 while the package
    // downloads or installs would quit at once and leave partial files, so it asks first.
    const bool working = pages_ != nullptr && pages_->GetCurSel() == 1;
    if (!working) {
        return false;
    }
    OnCloseClicked();
    return true;
}

void CMainDlg::ReportCannotOpen(const std::wstring& what, const std::wstring& reason)
{
    VN_WARN(L"could not open %s: %s", what.c_str(), reason.c_str());
    ShowPrompt(L"提示信息", L"无法打开" + what + L"。" + reason, L"", L"", L"", true, false);
}

void CMainDlg::OpenWithDesktop(const std::wstring& what, const std::wstring& target)
{
    const std::intptr_t result = platform::ShellOpen(target);
    if (result > 32) {
        return;
    }
    ReportCannotOpen(what, result == platform::kShellErrorNoAssociation
                               ? L"没有找到打开程序 xdg-open，请安装 xdg-utils。"
                               : L"打开程序 xdg-open 无法启动（错误 " + std::to_wstring(result) + L"）。");
}
