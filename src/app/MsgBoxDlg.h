#pragma once

#include <string>

#include "uitoolkit/SkinWindowBase.h"

// The installer's message box: a small skinned modal dialog ("MessageBox.xml") with a title,
// an icon, its text (wrapped onto as many lines as it needs, the box growing with them), an
// optional grey code line, an OK button and an optional cancel button. RunModal returns 1 for
// OK and 2 for cancel or close. Enter presses the focused button, or OK when none has the
// focus; Escape and the window manager's close answer as the cancel button (or the close
// button) would, and as OK when the box shows neither.
// Created on the heap; it deletes itself when its window is destroyed, so the caller must not
// touch it after the modal run. Main thread only.
class CMsgBoxDlg : public SkinUI::CSkinWindowBase {
public:
    CMsgBoxDlg(std::wstring text, std::wstring title, std::wstring code);

    // Creates the box over `parent` (none: over the screen) with its title as caption, centred
    // and shown; false when the window could not be made.
    bool Open(SkinUI::HWND parent);

    std::wstring WindowClassName() const override { return L"tovikim"; }
    void Notify(SkinUI::Notification& msg) override;

protected:
    ~CMsgBoxDlg() override;

    void OnWindowDestroyed() override;
    void InitWindow() override;
    std::wstring SkinFolder() const override { return L""; }
    std::wstring SkinFile() const override { return L"MessageBox.xml"; }
    SkinUI::LRESULT DefaultKeyResponse(SkinUI::WPARAM key) override;
    SkinUI::LRESULT OnSysCommand(SkinUI::UINT message, SkinUI::WPARAM wParam, SkinUI::LPARAM lParam,
                                 bool& handled) override;

private:
    // A text longer than one line wraps: the box grows by the lines it needs beyond the first.
    void GrowToFitText();
    // What Escape and the window manager's close answer.
    SkinUI::UINT CancelAnswer() const;

    SkinUI::CControlUI* cancelButton = nullptr;
    SkinUI::CControlUI* okButton = nullptr;
    SkinUI::CControlUI* closeButton = nullptr;
    SkinUI::CControlUI* titleLabel = nullptr;
    SkinUI::CControlUI* textLabel = nullptr;
    SkinUI::CControlUI* cancelBox = nullptr;
    SkinUI::CControlUI* codeLabel = nullptr;
    std::wstring text;
    std::wstring title;
    std::wstring code;
};
