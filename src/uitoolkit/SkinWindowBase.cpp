/*
 * Base class for a skinned top-level window. On creation it makes the skin files reachable, builds
 * the control tree from the skin markup, attaches that tree to the paint manager and adds an
 * optional drop shadow. HandleMessage offers each message in turn to Route's virtual per-message
 * handlers, then to CustomMessage, then to the paint manager, and only then to the default
 * procedure. The non-client handlers stand in for the system frame: hit testing reads resize
 * borders, size grip and caption area from the skin. The shadow is told to follow on every size,
 * move and show.
 */
#include "uitoolkit/SkinWindowBase.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/DebugOutput.h"
#include "platform/DisplayWindows.h"
#include "platform/Messages.h"
#include "platform/PathMapping.h"
#include "platform/TextConversion.h"
#include "platform/Window.h"
#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/MarkupBuilder.h"
#include "uitoolkit/PlainMessageBox.h"

namespace SkinUI {

namespace {

// Controls the pointer can drag the window by when they lie in the caption area.
bool IsPassive(const CControlUI* control)
{
    // Exact class names. Any other class, such as a button or an edit box, keeps the caption area
    // over it clickable.
    static const wchar_t* const kPassive[] = {L"VerticalLayoutUI", L"HorizontalLayoutUI", L"TileLayoutUI",
                                              L"TabLayoutUI",      L"ChildLayoutUI",      L"ContainerUI",
                                              L"ControlUI",        L"ProgressUI",         L"LabelUI"};
    const std::wstring kind = control->GetClass();
    for (const wchar_t* passive : kPassive) {
        if (kind == passive) {
            return true;
        }
    }
    return false;
}

}  // namespace

CSkinWindowBase::CSkinWindowBase() = default;

CSkinWindowBase::~CSkinWindowBase() = default;

void CSkinWindowBase::Notify(Notification& msg)
{
    if (msg.type == L"click") {
        DefaultClick(msg);
    }
}

LRESULT CSkinWindowBase::MessageHandler(UINT message, WPARAM wParam, LPARAM, bool& handled)
{
    // Runs as a pre-message filter, registered in OnCreate. Only Enter and Escape key presses
    // reach DefaultKeyResponse; anything else returns 0 and leaves handled as it was.
    if (message != platform::WM_KEYDOWN || (wParam != platform::VK_RETURN && wParam != platform::VK_ESCAPE)) {
        return 0;
    }
    const LRESULT result = DefaultKeyResponse(wParam);
    // The key is claimed only when the response is non-zero; in this class that happens for Escape
    // alone.
    handled = result != 0;
    return result;
}

CControlUI* CSkinWindowBase::CreateControl(const std::wstring&)
{
    return nullptr;
}

void CSkinWindowBase::DefaultClick(Notification& msg)
{
    if (msg.sender == nullptr) {
        return;
    }
    // Buttons act by their skin name. Any other name is ignored here, so a derived Notify can
    // handle it.
    const std::wstring& name = msg.sender->GetName();
    if (name == L"btn_close") {
        Close(1);
    } else if (name == L"btn_min") {
        SendMessage(platform::WM_SYSCOMMAND, platform::SC_MINIMIZE, 0);
    } else if (name == L"btn_max") {
        SendMessage(platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE, 0);
    } else if (name == L"btn_restore") {
        SendMessage(platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
    }
}

LRESULT CSkinWindowBase::DefaultKeyResponse(WPARAM key)
{
    if (key == platform::VK_ESCAPE) {
        Close(1);
        return 1;
    }
    return 0;
}

std::uint32_t CSkinWindowBase::WindowStyle() const
{
    // Takes the window's current style and clears WS_CAPTION so no system title bar is drawn;
    // OnCreate adds the clipping styles on top.
    return static_cast<std::uint32_t>(platform::GetWindowLongPtr(GetHWND(), platform::GWL_STYLE)) &
           ~platform::WS_CAPTION;
}

LRESULT CSkinWindowBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Route sets the flag itself for every message: the handlers set it each time, and the default
    // branch clears it for unrouted messages.
    bool handled = true;
    LRESULT result = Route(message, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    // Cleared again because a CustomMessage override may leave the flag untouched.
    handled = false;
    result = CustomMessage(message, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    // The paint manager fills result and reports whether it consumed the message; otherwise the
    // default procedure gets it.
    if (paintManager_.MessageHandler(message, wParam, lParam, result)) {
        return result;
    }
    return CallDefaultProc(message, wParam, lParam);
}

LRESULT CSkinWindowBase::Route(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    using namespace platform;
    switch (message) {
    case WM_CLOSE:
        return OnClose(message, wParam, lParam, handled);
    case WM_DESTROY:
        return OnDestroy(message, wParam, lParam, handled);
    case WM_NCACTIVATE:
        return OnNcActivate(message, wParam, lParam, handled);
    case WM_NCCALCSIZE:
        return OnNcCalcSize(message, wParam, lParam, handled);
    case WM_NCPAINT:
        return OnNcPaint(message, wParam, lParam, handled);
    case WM_NCLBUTTONDOWN:
        return OnNcLButtonDown(message, wParam, lParam, handled);
    case WM_NCHITTEST:
        return OnNcHitTest(message, wParam, lParam, handled);
    case WM_GETMINMAXINFO:
        return OnGetMinMaxInfo(message, wParam, lParam, handled);
    case WM_MOUSEWHEEL:
        return OnMouseWheel(message, wParam, lParam, handled);
    case WM_MOUSEHOVER:
        return OnMouseHover(message, wParam, lParam, handled);
    case WM_SIZE:
        return OnSize(message, wParam, lParam, handled);
    case WM_MOVE:
        return OnMove(message, wParam, lParam, handled);
    case WM_CHAR:
        return OnChar(message, wParam, lParam, handled);
    case WM_SYSCOMMAND:
        return OnSysCommand(message, wParam, lParam, handled);
    case WM_CREATE:
        return OnCreate(message, wParam, lParam, handled);
    case WM_KEYDOWN:
        return OnKeyDown(message, wParam, lParam, handled);
    case WM_KILLFOCUS:
        return OnKillFocus(message, wParam, lParam, handled);
    case WM_SETFOCUS:
        return OnSetFocus(message, wParam, lParam, handled);
    case WM_LBUTTONDOWN:
        return OnLButtonDown(message, wParam, lParam, handled);
    case WM_LBUTTONUP:
        return OnLButtonUp(message, wParam, lParam, handled);
    case WM_MOUSEMOVE:
        return OnMouseMove(message, wParam, lParam, handled);
    case WM_SHOWWINDOW:
        return OnShowWindow(message, wParam, lParam, handled);
    default:
        handled = false;
        return 0;
    }
}

bool CSkinWindowBase::LoadSkinSource()
{
    auto& resources = CSkinResources::Instance();
    // The first window to load fixes the path as the module directory plus SkinFolder. Later
    // windows keep that path even when they name another folder.
    resources.SetResourcePathOnce(platform::GetModuleDirectory() + L"\\" + SkinFolder());
    switch (SkinSource()) {
    case SkinSourceKind::ZipResource:
        // Loaded once per process; later windows reuse the same archive.
        return resources.LoadResourceArchiveOnce(SkinResourceId());
    case SkinSourceKind::ZipFile:
        // An archive that is already open, from any source, is kept rather than replaced.
        if (!resources.HasArchive()) {
            resources.UseZipFile(SkinArchiveName());
        }
        return true;
    case SkinSourceKind::File:
        return true;
    case SkinSourceKind::Resource:
        // This kind is not handled here, so it fails the load and OnCreate exits the program.
        return false;
    }
    // Reached only for a value outside the enum's four kinds.
    return false;
}

void CSkinWindowBase::FailToLoadSkin(const std::wstring& reason)
{
    // The notice goes where a person starting the program from a terminal or reading its trace
    // sees it, and, with a display to show it on, into a box that needs no skin.
    const std::wstring notice = L"SkinUI: 加载资源文件失败 (" + reason + L")\n";
    platform::OutputDebugString(notice);
    std::fputs(platform::WideToUtf8(notice).c_str(), stderr);
    std::fflush(stderr);
    // The plain message box is shown only when the display reports the name "x11"; otherwise the
    // notice goes only to the trace and to stderr.
    if (std::string_view(platform::DisplayName()) == "x11") {
        CPlainMessageBox box(L"加载资源文件失败", L"加载资源文件失败：" + reason);
        box.Run();
    }
    // Ends the process, so the code after each call in OnCreate runs only on success.
    std::exit(1);
}

LRESULT CSkinWindowBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled)
{
    const HWND window = GetHWND();
    // Replaces the style with the caption-less one, plus clipping of sibling and child windows.
    platform::SetWindowLongPtr(window, platform::GWL_STYLE,
                               WindowStyle() | platform::WS_CLIPSIBLINGS | platform::WS_CLIPCHILDREN);
    paintManager_.Init(window);
    // Registered as a filter so MessageHandler sees key presses for Enter and Escape.
    paintManager_.AddPreMessageFilter(this);
    // This must come before the builder reads SkinFile, because it chooses the archive or path
    // that the file is read from.
    if (!LoadSkinSource()) {
        FailToLoadSkin(L"no skin archive");
    }
    CMarkupBuilder builder;
    CControlUI* root = builder.Create(SkinFile(), this, &paintManager_);
    if (root == nullptr) {
        // FailToLoadSkin does not return, so root is never null below.
        FailToLoadSkin(builder.LastError());
    }
    paintManager_.AttachDialog(root);
    paintManager_.AddNotifier(this);
    ShowSkinIcon();
    // The skin's size was applied before its corner was read.
    const SIZE corner = paintManager_.GetRoundCorner();
    if (corner.cx != 0 || corner.cy != 0) {
        platform::SetWindowRoundRegion(window, corner.cx, corner.cy);
    }
    // A separate shadow window is wanted only when "shadow" is true and "selfshadow" is not.
    const bool wantsShadow = ParseBool(paintManager_.GetWindowAttribute(L"shadow")) &&
                             !ParseBool(paintManager_.GetWindowAttribute(L"selfshadow"));
    if (wantsShadow && platform::DisplaySupportsLayeredWindows()) {
        shadow_ = std::make_unique<CShadowWnd>(paintManager_);
        // A failed create drops the shadow; every Follow call checks shadow_ first, so the window
        // simply runs without one.
        if (!shadow_->Create(window)) {
            shadow_.reset();
        }
    }
    // Runs last, so derived classes find the built tree, the notifier and the shadow already in
    // place.
    InitWindow();
    handled = true;
    return 0;
}

void CSkinWindowBase::ShowSkinIcon()
{
    cairo_surface_t* image = paintManager_.GetImage(paintManager_.GetWindowAttribute(L"icon"));
    if (image == nullptr) {
        return;
    }
    // Flushes before the raw pixels are read, so any pending drawing has reached memory.
    cairo_surface_flush(image);
    platform::Frame icon;
    icon.width = cairo_image_surface_get_width(image);
    icon.height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // Copies row by row because the stride may include padding beyond width times four bytes; only
    // the first width pixels of each row are kept.
    for (int y = 0; y < icon.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        icon.pixels.insert(icon.pixels.end(), row, row + icon.width);
    }
    platform::SetWindowIcon(GetHWND(), icon);
}

void CSkinWindowBase::OnWindowDestroyed()
{
    // Undoes the registrations made in OnCreate before the paint manager is told that the window
    // is gone. The shadow window, owned here, is destroyed last.
    paintManager_.RemoveNotifier(this);
    paintManager_.RemovePreMessageFilter(this);
    paintManager_.WindowGone();
    shadow_.reset();
}

LRESULT CSkinWindowBase::OnClose(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnNcActivate(UINT, WPARAM, LPARAM, bool& handled)
{
    // Claims the message and returns 1 without the default procedure, so activation goes ahead but
    // no system frame is drawn.
    handled = true;
    return 1;
}

LRESULT CSkinWindowBase::OnNcCalcSize(UINT, WPARAM, LPARAM, bool& handled)
{
    // Claimed with 0 and no default processing, so the client area covers the whole window and the
    // skin draws all of it.
    handled = true;
    return 0;
}

LRESULT CSkinWindowBase::OnNcPaint(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = true;
    return 0;
}

LRESULT CSkinWindowBase::OnNcLButtonDown(UINT, WPARAM, LPARAM, bool& handled)
{
    // A press on the frame takes focus away from any control; it is left unhandled so the default
    // procedure still starts the drag or resize.
    paintManager_.SetFocus(nullptr);
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& handled)
{
    handled = true;
    RECT bounds;
    platform::GetWindowRect(GetHWND(), bounds);
    const POINT screen = platform::PointFromParam(lParam);
    // A window-relative point; the client rectangle is the whole window because OnNcCalcSize
    // removed the frame.
    const POINT point{screen.x - bounds.left, screen.y - bounds.top};
    const RECT client{0, 0, bounds.Width(), bounds.Height()};

    const SIZE grip = paintManager_.GetSizeGrip();
    // The grip is tested first, so it wins over the borders. Example: in a 400x300 window with a
    // 12x12 grip, any point with x>=388 and y>=288 gives HTBOTTOMRIGHT.
    if (grip.cx > 0 && grip.cy > 0 && point.x >= client.right - grip.cx && point.y >= client.bottom - grip.cy) {
        return platform::HTBOTTOMRIGHT;
    }
    const RECT box = paintManager_.GetSizeBox();
    // Example with a size box of 4 on each side in 400x300: (2,150) gives HTLEFT, (2,1) gives
    // HTTOPLEFT, and (200,298) gives HTBOTTOM.
    const bool left = point.x < client.left + box.left;
    const bool right = point.x >= client.right - box.right;
    if (point.y < client.top + box.top) {
        return left ? platform::HTTOPLEFT : (right ? platform::HTTOPRIGHT : platform::HTTOP);
    }
    if (point.y >= client.bottom - box.bottom) {
        return left ? platform::HTBOTTOMLEFT : (right ? platform::HTBOTTOMRIGHT : platform::HTBOTTOM);
    }
    if (left) {
        return platform::HTLEFT;
    }
    if (right) {
        return platform::HTRIGHT;
    }
    const RECT caption = paintManager_.GetCaptionRect();
    // Caption left and right are insets from the window's sides, while top and bottom are absolute
    // rows. Example: a caption of 0,0,0,30 covers the top 30 pixels across the full width.
    if (point.x >= client.left + caption.left && point.x < client.right - caption.right && point.y >= caption.top &&
        point.y < caption.bottom) {
        const CControlUI* control = paintManager_.FindControl(point);
        bool passive = control != nullptr;
        // The control and every one of its ancestors must be passive. No control under the point
        // means no caption, so the point stays client.
        for (const CControlUI* node = control; node != nullptr && passive; node = node->GetParent()) {
            passive = IsPassive(node);
        }
        if (passive) {
            return platform::HTCAPTION;
        }
    }
    return platform::HTCLIENT;
}

LRESULT CSkinWindowBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled)
{
    auto* info = reinterpret_cast<platform::MINMAXINFO*>(lParam);
    const RECT work = platform::GetWorkArea();
    // Maximised position, maximised size and maximum tracking size all come from the work area, so
    // a maximised window fills the work area and is never sized past it.
    info->maxPosition = {work.left, work.top};
    info->maxSize = {work.Width(), work.Height()};
    info->maxTrackSize = {work.Width(), work.Height()};
    const SIZE minimum = paintManager_.GetMinInfo();
    // The minimum tracking size comes from the skin.
    info->minTrackSize = {minimum.cx, minimum.cy};
    handled = true;
    return 0;
}

LRESULT CSkinWindowBase::OnMouseWheel(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnMouseHover(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled)
{
    const SIZE corner = paintManager_.GetRoundCorner();
    // The rounded region is rebuilt on every resize because it matches the old size. It is skipped
    // while minimised.
    if (wParam != platform::SIZE_MINIMIZED && (corner.cx != 0 || corner.cy != 0)) {
        platform::SetWindowRoundRegion(GetHWND(), corner.cx, corner.cy);
    }
    if (shadow_) {
        shadow_->Follow();
    }
    // Left unhandled so the paint manager also sees the new size.
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnMove(UINT, WPARAM, LPARAM, bool& handled)
{
    if (shadow_) {
        shadow_->Follow();
    }
    // Left unhandled so later stages still see the move.
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnChar(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& handled)
{
    // The low four bits of the command carry system data, so they are masked off. The close
    // command is turned into WM_CLOSE so it goes through OnClose like any other close.
    if ((wParam & 0xFFF0) == platform::SC_CLOSE) {
        SendMessage(platform::WM_CLOSE, 0, 0);
        handled = true;
        return 0;
    }
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

// Hook for derived windows. It runs after Route and before the paint manager, and leaves every
// message to them by default.
LRESULT CSkinWindowBase::CustomMessage(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindowBase::OnShowWindow(UINT, WPARAM, LPARAM, bool& handled)
{
    if (shadow_) {
        // Follow reads the owner's visibility itself; the message is left unhandled so the default
        // procedure still processes it.
        shadow_->Follow();
    }
    handled = false;
    return 0;
}

}  // namespace SkinUI
