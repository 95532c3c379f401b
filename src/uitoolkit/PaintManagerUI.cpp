/*
 * Runs one window's skin. It owns the root control tree, the name lookup, fonts and their Pango
 * descriptions, decoded images, control timers, option groups and the notifier and filter lists,
 * and it turns window messages into control events. MessageHandler offers each message to the
 * pre-filters first. It then dispatches: paint lays out and renders the tree into a frame, mouse
 * messages move the hot, pressed and focused controls, and WM_TIMER maps window timer ids back to
 * the control and id that asked. ControlGone must hear of each control leaving the tree so none of
 * these tables keeps its pointer; AddDelayedCleanup calls it and defers the delete to a posted
 * message.
 */
#include "uitoolkit/PaintManagerUI.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/DisplayWindows.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/TextConversion.h"
#include "platform/TickCount.h"
#include "platform/Timers.h"
#include "uitoolkit/RenderEngine.h"
#include "uitoolkit/SkinResources.h"
#include "uitoolkit/ToolTipWnd.h"

namespace SkinUI {

namespace {

// The skins name Windows fonts; each is looked for first, then the installed CJK font that
// fontconfig knows, so Chinese text always has glyphs.
constexpr const char* kFallbackFamilies = ",WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";

// Sizes are absolute, in device units times PANGO_SCALE. The skin's family is listed first and the
// fallbacks after, so a font named "Arial" gives "Arial,WenQuanYi Micro Hei,Noto Sans CJK
// SC,sans-serif".
PangoFontDescription* MakeFontDescription(const TFontInfo& font)
{
    PangoFontDescription* description = pango_font_description_new();
    const std::string families = platform::WideToUtf8(font.name) + kFallbackFamilies;
    pango_font_description_set_family(description, families.c_str());
    pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

// Below the ids handed to control timers.
constexpr UINT kToolTipTimerId = 0x6FFF;

// Cursor over a skin file's bytes for cairo's PNG stream reader.
struct PngReader {
    const std::string* bytes;
    std::size_t position = 0;
};

// A request past the end fails the read rather than copying a short block, so a truncated file
// yields an error surface.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->position + length > reader->bytes->size()) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

constexpr double kHiDpiFactor = 2.0;

std::wstring HiDpiName(const std::wstring& file)
{
    const auto dot = file.rfind(L'.');
    return dot == std::wstring::npos ? file + L"@2x" : file.substr(0, dot) + L"@2x" + file.substr(dot);
}

// Null when the skin has no such file or it is not a PNG.
cairo_surface_t* DecodePng(const std::wstring& file)
{
    const SkinFileResult read = CSkinResources::Instance().ReadFile(file);
    const auto* bytes = std::get_if<std::string>(&read);
    if (bytes == nullptr) {
        return nullptr;
    }
    PngReader reader{bytes};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    // On failure cairo returns an error surface, not null, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    return image;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() : defaultFont_{L"宋体", 12, false, false, false}
{
    // Built here so GetFontDescription always has a fallback before any font is added.
    defaultFontDescription_ = MakeFontDescription(defaultFont_);
}

CPaintManagerUI::~CPaintManagerUI()
{
    // root_ is null before the delete, so any call back into this manager during it finds no root.
    CControlUI* root = std::exchange(root_, nullptr);
    delete root;
    // Controls still queued are deleted here if WM_SKINUI_CLEANUP never arrived.
    for (CControlUI* control : delayedCleanup_) {
        delete control;
    }
    for (PangoFontDescription* description : fontDescriptions_) {
        pango_font_description_free(description);
    }
    pango_font_description_free(defaultFontDescription_);
    for (auto& [name, image] : images_) {
        // Null entries are cached misses from GetImage.
        if (image != nullptr) {
            cairo_surface_destroy(image);
        }
    }
}

void CPaintManagerUI::Init(HWND window)
{
    window_ = window;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root)
{
    if (root == nullptr) {
        return false;
    }
    // The old tree is deleted, and the name map and the focus, hot and pressed pointers are
    // cleared, before the new root is set up, so none of them points into the old tree.
    // firstLayout_ makes the next Paint send "windowinit".
    delete std::exchange(root_, root);
    names_.clear();
    focus_ = hot_ = pressed_ = nullptr;
    firstLayout_ = true;
    root_->SetManager(this, nullptr, true);
    NeedUpdate();
    Invalidate();
    return true;
}

void CPaintManagerUI::InitControl(CControlUI* control)
{
    // The first name wins: a later control with the same name is not registered, so
    // FindControl(name) returns the earliest one initialized.
    if (!control->GetName().empty() && names_.find(control->GetName()) == names_.end()) {
        names_[control->GetName()] = control;
    }
    control->DoInit();
}

void CPaintManagerUI::ControlGone(CControlUI* control)
{
    // Removes every reference this manager keeps to the control: name entries, its window timers
    // (killed first), option-group membership and the focus, hot, pressed and root pointers.
    std::erase_if(names_, [&](const auto& entry) { return entry.second == control; });
    for (const ControlTimer& timer : timers_) {
        if (timer.control == control && window_ != nullptr) {
            platform::KillTimer(window_, timer.windowTimerId);
        }
    }
    std::erase_if(timers_, [&](const ControlTimer& timer) { return timer.control == control; });
    for (auto& [group, members] : optionGroups_) {
        std::erase(members, control);
    }
    if (focus_ == control) {
        focus_ = nullptr;
    }
    if (hot_ == control) {
        hot_ = nullptr;
    }
    if (pressed_ == control) {
        pressed_ = nullptr;
    }
    if (root_ == control) {
        root_ = nullptr;
    }
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* control)
{
    // Hidden and detached now, deleted only when WM_SKINUI_CLEANUP is handled. This lets a caller
    // still running inside the control's own code ask for its removal. Without a window, the
    // delete waits for the destructor.
    control->SetVisible(false);
    ControlGone(control);
    delayedCleanup_.push_back(control);
    if (window_ != nullptr) {
        platform::PostMessage(window_, WM_SKINUI_CLEANUP, 0, 0);
    }
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const
{
    const auto found = names_.find(name);
    return found == names_.end() ? nullptr : found->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT point) const
{
    if (root_ == nullptr) {
        return nullptr;
    }
    // UIFIND_TOP_FIRST makes the topmost visible, hit-testable control under the point win.
    return root_->FindControl(
        [point](CControlUI* control) { return control->GetPos().Contains(point) ? control : nullptr; },
        UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

void CPaintManagerUI::SetInitSize(int width, int height)
{
    // Kept even with no window attached. With a window, it resizes without moving, activating or
    // restacking it.
    initSize_ = {width, height};
    if (window_ != nullptr) {
        platform::SetWindowPos(window_, nullptr, 0, 0, width, height,
                               platform::SWP_NOZORDER | platform::SWP_NOMOVE | platform::SWP_NOACTIVATE);
    }
}

std::wstring CPaintManagerUI::GetWindowAttribute(const std::wstring& name) const
{
    const auto found = windowAttributes_.find(name);
    return found == windowAttributes_.end() ? std::wstring() : found->second;
}

int CPaintManagerUI::AddFont(const TFontInfo& font, bool isDefault)
{
    fonts_.push_back(font);
    fontDescriptions_.push_back(MakeFontDescription(font));
    if (isDefault) {
        defaultFont_ = font;
        pango_font_description_free(defaultFontDescription_);
        defaultFontDescription_ = MakeFontDescription(font);
    }
    Invalidate();
    // Indices start at 0, in the order fonts were added; the first AddFont returns 0.
    return static_cast<int>(fonts_.size()) - 1;
}

const TFontInfo& CPaintManagerUI::GetFont(int index) const
{
    // Any out-of-range index, such as -1, falls back to the default font.
    if (index < 0 || index >= static_cast<int>(fonts_.size())) {
        return defaultFont_;
    }
    return fonts_[static_cast<std::size_t>(index)];
}

PangoFontDescription* CPaintManagerUI::GetFontDescription(int index)
{
    if (index < 0 || index >= static_cast<int>(fontDescriptions_.size())) {
        return defaultFontDescription_;
    }
    return fontDescriptions_[static_cast<std::size_t>(index)];
}

int CPaintManagerUI::GetFontHeight(int index) const
{
    return GetFont(index).size;
}

cairo_surface_t* CPaintManagerUI::GetImage(const std::wstring& file)
{
    if (file.empty()) {
        return nullptr;
    }
    // Each name is decoded once, and failures are cached as null, so a missing image is not read
    // again. The display scale is checked only on that first request.
    const auto cached = images_.find(file);
    if (cached != images_.end()) {
        return cached->second;
    }
    // Above scale 1 a sharp image drawn at twice the size is taken when the skin has one; its
    // device scale makes it draw at the size of the plain one.
    cairo_surface_t* image = nullptr;
    if (platform::GetDisplayScale() > 1.0) {
        image = DecodePng(HiDpiName(file));
        if (image != nullptr) {
            // A device scale of 2 makes a 64-pixel-wide @2x image draw 32 units wide, the size of
            // the plain one.
            cairo_surface_set_device_scale(image, kHiDpiFactor, kHiDpiFactor);
        }
    }
    if (image == nullptr) {
        image = DecodePng(file);
    }
    images_[file] = image;
    return image;
}

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& controlName,
                                              const std::vector<std::pair<std::wstring, std::wstring>>& attributes)
{
    defaultAttributes_[controlName] = attributes;
}

const std::vector<std::pair<std::wstring, std::wstring>>* CPaintManagerUI::GetDefaultAttributeList(
    const std::wstring& controlName) const
{
    const auto found = defaultAttributes_.find(controlName);
    return found == defaultAttributes_.end() ? nullptr : &found->second;
}

bool CPaintManagerUI::SetControlTimer(CControlUI* control, UINT id, UINT elapseMs)
{
    if (control == nullptr || window_ == nullptr) {
        return false;
    }
    // Timer ids are per control. The manager maps each (control, id) pair to its own window timer
    // id, so two controls can both use id 1. Setting an existing pair again restarts it under the
    // same window id with the new interval.
    for (const ControlTimer& timer : timers_) {
        if (timer.control == control && timer.id == id) {
            return platform::SetTimer(window_, timer.windowTimerId, elapseMs) != 0;
        }
    }
    // nextTimerId_ only grows, and a failed SetTimer still uses up an id.
    const UINT windowTimerId = nextTimerId_++;
    if (platform::SetTimer(window_, windowTimerId, elapseMs) == 0) {
        return false;
    }
    timers_.push_back({control, id, windowTimerId});
    return true;
}

bool CPaintManagerUI::KillControlTimer(CControlUI* control, UINT id)
{
    const auto found = std::find_if(timers_.begin(), timers_.end(), [&](const ControlTimer& timer) {
        return timer.control == control && timer.id == id;
    });
    if (found == timers_.end()) {
        return false;
    }
    if (window_ != nullptr) {
        // The entry is erased even without a window; there is then no window timer to kill.
        platform::KillTimer(window_, found->windowTimerId);
    }
    timers_.erase(found);
    return true;
}

void CPaintManagerUI::SetFocus(CControlUI* control)
{
    // Re-focusing the current control does nothing. Otherwise the old control gets KillFocus and
    // "killfocus" before the new one is checked, so focusing a hidden or disabled control just
    // clears focus.
    if (control == focus_) {
        return;
    }
    if (CControlUI* old = std::exchange(focus_, nullptr)) {
        SendEvent(old, UIEvent::KillFocus, lastMouse_);
        SendNotify(old, L"killfocus");
    }
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) {
        return;
    }
    focus_ = control;
    SendEvent(control, UIEvent::SetFocus, lastMouse_);
    SendNotify(control, L"setfocus");
}

bool CPaintManagerUI::MoveFocus(bool forward)
{
    if (root_ == nullptr) {
        return false;
    }
    std::vector<CControlUI*> order;
    // Collects focusable controls in search order. The callback always returns null, so the search
    // never stops early.
    root_->FindControl(
        [&order](CControlUI* control) {
            if (control->IsFocusable()) {
                order.push_back(control);
            }
            return nullptr;
        },
        UIFIND_VISIBLE | UIFIND_ENABLED);
    if (order.empty()) {
        return false;
    }
    // Example with 3 controls and focus on the last: forward wraps to index 0 and backward gives
    // 1. With no focused control in the list, forward picks the first and backward the last.
    const auto current = std::find(order.begin(), order.end(), focus_);
    std::size_t next = 0;
    if (current != order.end()) {
        const std::size_t at = static_cast<std::size_t>(current - order.begin());
        next = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
    } else if (!forward) {
        next = order.size() - 1;
    }
    // Marks focus as set from the keyboard; the next left button down clears the mark and
    // repaints.
    focusMark_ = true;
    SetFocus(order[next]);
    Invalidate();
    return true;
}

void CPaintManagerUI::AddOptionGroup(const std::wstring& group, CControlUI* control)
{
    // operator[] creates an empty list the first time a group is named.
    auto& members = optionGroups_[group];
    if (std::find(members.begin(), members.end(), control) == members.end()) {
        members.push_back(control);
    }
}

const std::vector<CControlUI*>& CPaintManagerUI::GetOptionGroup(const std::wstring& group) const
{
    // An unknown group returns a shared empty list, so callers can loop without checking.
    static const std::vector<CControlUI*> kNone;
    const auto found = optionGroups_.find(group);
    return found == optionGroups_.end() ? kNone : found->second;
}

void CPaintManagerUI::RemoveOptionGroup(const std::wstring& group, CControlUI* control)
{
    const auto found = optionGroups_.find(group);
    if (found != optionGroups_.end()) {
        std::erase(found->second, control);
    }
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier)
{
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
        return false;
    }
    notifiers_.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier)
{
    return std::erase(notifiers_, notifier) > 0;
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter)
{
    if (std::find(preFilters_.begin(), preFilters_.end(), filter) != preFilters_.end()) {
        return false;
    }
    preFilters_.push_back(filter);
    return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter)
{
    return std::erase(preFilters_, filter) > 0;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const std::wstring& type, WPARAM wParam, LPARAM lParam)
{
    Notification msg;
    msg.type = type;
    msg.sender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg);
}

void CPaintManagerUI::SendNotify(Notification& msg)
{
    // Overwrites any timestamp and mouse point the caller set. The sender's own delegates run
    // before the window's notifiers.
    msg.timestamp = platform::GetTickCount();
    msg.mousePoint = lastMouse_;
    if (msg.sender != nullptr) {
        msg.sender->CallNotifyDelegates(msg);
    }
    // A notifier may remove itself or others while being told.
    const std::vector<INotifyUI*> notifiers = notifiers_;
    for (INotifyUI* notifier : notifiers) {
        // A notifier removed earlier in the same round is skipped, and one added during the round
        // is not told.
        if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
            notifier->Notify(msg);
        }
    }
}

void CPaintManagerUI::Invalidate()
{
    if (window_ != nullptr) {
        platform::InvalidateRect(window_, nullptr, false);
    }
}

void CPaintManagerUI::Layout()
{
    if (root_ == nullptr || window_ == nullptr) {
        return;
    }
    RECT client;
    platform::GetClientRect(window_, client);
    // The tree is positioned again only when asked, for example after WM_SIZE calls NeedUpdate.
    if (updateNeeded_ || root_->IsUpdateNeeded()) {
        updateNeeded_ = false;
        root_->SetPos(client, false);
    }
}

void CPaintManagerUI::Render(platform::Frame& frame)
{
    Layout();
    RECT client{};
    platform::GetClientRect(window_, client);
    // The frame matches the client area, and the root paints with the whole client rect.
    frame = CRenderEngine::PaintFrame({client.Width(), client.Height()}, [&](cairo_t* context) {
        if (root_ != nullptr) {
            root_->DoPaint(context, client);
        }
    });
}

void CPaintManagerUI::Paint()
{
    if (window_ == nullptr) {
        return;
    }
    platform::Frame frame;
    Render(frame);
    ++paintCount_;
    platform::PresentWindow(window_, std::move(frame));
    // Sent after the first frame is presented, once after each AttachDialog.
    if (firstLayout_ && root_ != nullptr) {
        firstLayout_ = false;
        SendNotify(root_, L"windowinit");
    }
}

void CPaintManagerUI::SendEvent(CControlUI* control, UIEvent type, POINT point, WPARAM wParam, WPARAM keyState,
                                int clicks)
{
    TEventUI event;
    event.type = type;
    event.sender = control;
    event.timestamp = platform::GetTickCount();
    event.mousePoint = point;
    event.wParam = wParam;
    // The character is wParam cast to wchar_t.
    event.key = static_cast<wchar_t>(wParam);
    event.keyState = keyState;
    event.clicks = clicks;
    control->DoEvent(event);
}

const CToolTipWnd* CPaintManagerUI::GetShownToolTip() const
{
    return toolTip_ && toolTip_->IsShown() ? toolTip_.get() : nullptr;
}

void CPaintManagerUI::WindowGone()
{
    toolTip_.reset();
}

void CPaintManagerUI::HideToolTip()
{
    if (window_ != nullptr) {
        platform::KillTimer(window_, kToolTipTimerId);
    }
    if (toolTip_) {
        toolTip_->Hide();
    }
}

void CPaintManagerUI::ShowToolTip()
{
    // Runs from the tooltip timer. Nothing shows while a button is held. The position is the last
    // mouse point plus the window's origin. The tooltip window is created on first use and then
    // kept.
    platform::KillTimer(window_, kToolTipTimerId);
    if (hot_ == nullptr || hot_->GetToolTip().empty() || pressed_ != nullptr) {
        return;
    }
    RECT bounds;
    platform::GetWindowRect(window_, bounds);
    if (!toolTip_) {
        toolTip_ = std::make_unique<CToolTipWnd>(*this);
    }
    toolTip_->ShowAt(window_, hot_->GetToolTip(), {bounds.left + lastMouse_.x, bounds.top + lastMouse_.y});
}

void CPaintManagerUI::UpdateHot(POINT point)
{
    CControlUI* now = FindControl(point);
    // Only a change of hot control restarts the tooltip delay; moving within one control leaves
    // the timer running.
    if (now == hot_) {
        return;
    }
    HideToolTip();
    if (now != nullptr && !now->GetToolTip().empty() && window_ != nullptr) {
        platform::SetTimer(window_, kToolTipTimerId, kToolTipDelayMs);
    }
    // The old control gets MouseLeave before the new one gets MouseEnter.
    if (CControlUI* old = std::exchange(hot_, now)) {
        SendEvent(old, UIEvent::MouseLeave, point);
    }
    if (now != nullptr) {
        SendEvent(now, UIEvent::MouseEnter, point);
    }
}

bool CPaintManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // A copy is walked, so a filter may add or remove filters. The first filter that sets handled
    // ends processing with its answer.
    for (IMessageFilterUI* filter : std::vector<IMessageFilterUI*>(preFilters_)) {
        bool handled = false;
        const LRESULT answer = filter->MessageHandler(message, wParam, lParam, handled);
        if (handled) {
            result = answer;
            return true;
        }
    }
    switch (message) {
    case platform::WM_PAINT:
        Paint();
        return true;
    case platform::WM_SIZE:
        NeedUpdate();
        Invalidate();
        // Returns false so the window's own handling of the resize still runs.
        return false;
    case platform::WM_TIMER:
        if (wParam == kToolTipTimerId) {
            ShowToolTip();
            return true;
        }
        // A copy, because DoEvent may set or kill timers; only the first matching entry fires.
        for (const ControlTimer& timer : std::vector<ControlTimer>(timers_)) {
            if (timer.windowTimerId == wParam) {
                TEventUI event;
                event.type = UIEvent::Timer;
                event.sender = timer.control;
                event.timestamp = platform::GetTickCount();
                event.mousePoint = lastMouse_;
                event.wParam = timer.id;
                timer.control->DoEvent(event);
                return true;
            }
        }
        return false;
    case platform::WM_MOUSEMOVE: {
        lastMouse_ = platform::PointFromParam(lParam);
        UpdateHot(lastMouse_);
        // While the button is held, moves go to the pressed control even over another one.
        if (pressed_ != nullptr) {
            SendEvent(pressed_, UIEvent::MouseMove, lastMouse_);
        } else if (hot_ != nullptr) {
            SendEvent(hot_, UIEvent::MouseMove, lastMouse_);
        }
        return false;
    }
    case platform::WM_MOUSELEAVE:
        HideToolTip();
        if (CControlUI* old = std::exchange(hot_, nullptr)) {
            SendEvent(old, UIEvent::MouseLeave, lastMouse_);
        }
        return false;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONDBLCLK: {
        lastMouse_ = platform::PointFromParam(lParam);
        HideToolTip();
        if (std::exchange(focusMark_, false)) {
            Invalidate();
        }
        CControlUI* control = FindControl(lastMouse_);
        if (control == nullptr || !control->IsEnabled()) {
            return false;
        }
        pressed_ = control;
        // A click on a non-focusable control clears focus. SetFocus runs focus handlers first; if
        // one removes the pressed control, ControlGone clears pressed_ and no ButtonDown is sent.
        SetFocus(control->IsFocusable() ? control : nullptr);
        if (pressed_ != nullptr) {
            // Only the Shift and Ctrl bits pass as the key state; clicks is 2 for a double click.
            SendEvent(pressed_, UIEvent::ButtonDown, lastMouse_, 0, wParam & (platform::MK_SHIFT | platform::MK_CONTROL),
                      message == platform::WM_LBUTTONDBLCLK ? 2 : 1);
        }
        return false;
    }
    case platform::WM_MBUTTONDOWN: {
        lastMouse_ = platform::PointFromParam(lParam);
        CControlUI* control = FindControl(lastMouse_);
        if (control == nullptr || !control->IsEnabled() || !control->IsFocusable()) {
            return false;
        }
        SetFocus(control);
        SendEvent(control, UIEvent::MiddleButtonDown, lastMouse_);
        return false;
    }
    case platform::WM_LBUTTONUP: {
        lastMouse_ = platform::PointFromParam(lParam);
        // ButtonUp goes to the pressed control wherever the button is released, and the press
        // ends.
        if (CControlUI* control = std::exchange(pressed_, nullptr)) {
            SendEvent(control, UIEvent::ButtonUp, lastMouse_);
        }
        return false;
    }
    case platform::WM_KEYDOWN:
        if (wParam == platform::VK_TAB) {
            // Tab moves focus forward, or backward when MK_SHIFT is set in lParam, and it is not
            // passed to the focused control.
            MoveFocus((static_cast<WPARAM>(lParam) & platform::MK_SHIFT) == 0);
            return true;
        }
        if (focus_ != nullptr) {
            SendEvent(focus_, UIEvent::KeyDown, lastMouse_, wParam, static_cast<WPARAM>(lParam));
        }
        return false;
    case platform::WM_CHAR:
        if (focus_ != nullptr) {
            SendEvent(focus_, UIEvent::Char, lastMouse_, wParam);
        }
        return false;
    case WM_SKINUI_CLEANUP:
        // The queue is swapped out first, so controls queued during these deletes wait for the
        // next message.
        for (CControlUI* control : std::exchange(delayedCleanup_, {})) {
            delete control;
        }
        return true;
    default:
        return false;
    }
}

}  // namespace SkinUI
