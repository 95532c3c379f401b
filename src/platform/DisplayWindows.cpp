/*
 * Keeps a process-wide table of the windows shown on the display, keyed by HWND, and turns
 * desktop-style window calls into updates of that table, messages sent to the window and calls to
 * the active display backend. A call that changes state records it in the window's Entry first,
 * then tells the backend through Tell, then sends the matching notification messages, so handlers
 * already see the new state. Entries are made lazily by Ensure for live windows, and the first
 * entry a thread makes registers a PaintSource on that thread's loop. Painting runs off the
 * invalid mark, which PaintSource, UpdateWindow and SnapshotWindow clear before a WM_PAINT goes
 * out; ForgetDisplayWindow drops an entry and the backend's copy.
 */
#include "platform/DisplayWindows.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace platform {

namespace {

// One table row: the state the backend is told about, whether the window awaits a paint, and the
// last frame handed over with PresentWindow. invalid starts true, so a newly shown window gets its
// first WM_PAINT without an explicit InvalidateRect.
struct Entry {
    DisplayWindow state;
    bool invalid = true;
    std::optional<Frame> frame;
};

// Posts WM_PAINT for marked visible windows whenever the loop runs dry, which gives painting
// the lowest priority of all messages, below posted messages and above timers.
class PaintSource : public MessageSource {
public:
    int WaitHandle() const override { return -1; }
    void Pump() override;
};

// Table of display windows plus the focus window. It holds no lock, so every use relies on calls
// coming from the windows' own threads.
class WindowStates {
public:
    static WindowStates& Instance()
    {
        // Allocated once and never deleted, so the table stays usable even while other static
        // objects are destroyed at exit.
        static auto* instance = new WindowStates;
        return *instance;
    }

    Entry* Find(HWND window)
    {
        const auto found = entries_.find(window);
        return found == entries_.end() ? nullptr : &found->second;
    }

    // Returns the existing entry or creates one for a live window; a handle that IsWindow rejects
    // yields nullptr with the invalid-handle last error and no entry. Owner and the layered and
    // tooltip flags are read once here, from the parent and the extended style, and are not
    // refreshed later.
    Entry* Ensure(HWND window)
    {
        if (Entry* entry = Find(window)) {
            return entry;
        }
        if (!IsWindow(window)) {
            SetLastError(kErrorInvalidWindowHandle);
            return nullptr;
        }
        // Each thread joins once, on the first entry it creates.
        JoinThread();
        Entry& entry = entries_[window];
        entry.state.window = window;
        entry.state.owner = GetParent(window);
        entry.state.layered = (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        entry.state.tooltip = (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
        return &entry;
    }

    void Erase(HWND window)
    {
        entries_.erase(window);
        if (focus_ == window) {
            focus_ = nullptr;
        }
    }

    std::map<HWND, Entry>& Entries() { return entries_; }
    HWND& Focus() { return focus_; }

private:
    // The first window of a thread makes that thread's loop paint and wait on the display.
    void JoinThread()
    {
        thread_local bool joined = false;
        if (joined) {
            return;
        }
        joined = true;
        thread_local PaintSource paintSource;
        AddMessageSource(paintSource);
        ActiveDisplay().JoinMessageLoop();
    }

    std::map<HWND, Entry> entries_;
    HWND focus_ = nullptr;
};

// Collects due windows first and posts afterwards, clearing each mark as it goes, so one dry spell
// posts at most one WM_PAINT per window; hidden or minimised windows keep their mark and are
// painted once shown again.
void PaintSource::Pump()
{
    std::vector<HWND> due;
    for (auto& [window, entry] : WindowStates::Instance().Entries()) {
        if (entry.invalid && entry.state.visible && !entry.state.minimized) {
            entry.invalid = false;
            due.push_back(window);
        }
    }
    for (const HWND window : due) {
        PostMessage(window, WM_PAINT, 0, 0);
    }
}

// Hands the whole state to the backend; callers invoke it after changing any field the backend
// shows.
void Tell(const Entry& entry)
{
    ActiveDisplay().Update(entry.state);
}

void Invalidate(Entry& entry)
{
    entry.invalid = true;
}

}  // namespace

// Marks the window for painting on every call, even when nothing changed, and sends WM_SHOWWINDOW
// and WM_SIZE only for real changes. SW_HIDE leaves the minimised flag as it was.
bool ShowWindow(HWND window, int command)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    const bool wasVisible = entry->state.visible;
    const bool wasMinimized = entry->state.minimized;
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        entry->state.visible = false;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        entry->state.visible = true;
        entry->state.minimized = true;
        break;
    case SW_SHOWNOACTIVATE:
        entry->state.visible = true;
        entry->state.minimized = false;
        break;
    // Every other command shows, restores and activates, so SW_SHOW, SW_SHOWNORMAL and SW_RESTORE
    // behave alike.
    default:
        entry->state.visible = true;
        entry->state.minimized = false;
        activate = true;
        break;
    }
    // A copy is taken because the messages sent below may run handlers that destroy the window and
    // erase its entry; only the copy is read after them.
    const DisplayWindow state = entry->state;
    Invalidate(*entry);
    Tell(*entry);
    if (wasVisible != state.visible) {
        SendMessage(window, WM_SHOWWINDOW, state.visible ? 1 : 0, 0);
    }
    if (wasMinimized != state.minimized) {
        SendMessage(window, WM_SIZE, state.minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MakePointParam(state.bounds.Width(), state.bounds.Height()));
    }
    // IsWindow guards against a handler that destroyed the window during the messages above.
    if (activate && IsWindow(window)) {
        SetFocus(window);
    }
    // Returns the old visibility, not success: hiding a visible window returns true, showing a
    // hidden one false.
    return wasVisible;
}

// Moving keeps the current size and resizing keeps the new top-left; bounds {10,20,110,70} with
// x=0, y=0 and SWP_NOSIZE become {0,0,100,50}. Negative sizes clamp to zero, only a size change
// marks the window for painting, and the backend is told before WM_MOVE and WM_SIZE are sent.
bool SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    RECT bounds = entry->state.bounds;
    if ((flags & SWP_NOMOVE) == 0) {
        bounds = {x, y, x + bounds.Width(), y + bounds.Height()};
    }
    if ((flags & SWP_NOSIZE) == 0) {
        bounds.right = bounds.left + std::max(0, width);
        bounds.bottom = bounds.top + std::max(0, height);
    }
    const RECT old = entry->state.bounds;
    entry->state.bounds = bounds;
    const bool moved = old.left != bounds.left || old.top != bounds.top;
    const bool resized = old.Width() != bounds.Width() || old.Height() != bounds.Height();
    if (resized) {
        Invalidate(*entry);
    }
    Tell(*entry);
    if (moved) {
        SendMessage(window, WM_MOVE, 0, MakePointParam(bounds.left, bounds.top));
    }
    if (resized) {
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MakePointParam(bounds.Width(), bounds.Height()));
    }
    // Visibility flags are applied last, through ShowWindow, so its messages follow the geometry
    // ones.
    if ((flags & SWP_SHOWWINDOW) != 0) {
        ShowWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNOACTIVATE : SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        ShowWindow(window, SW_HIDE);
    }
    return true;
}

bool GetWindowRect(HWND window, RECT& rect)
{
    // Uses Ensure, so the first query on a live window creates its entry.
    const Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    rect = entry->state.bounds;
    return true;
}

bool GetClientRect(HWND window, RECT& rect)
{
    RECT bounds;
    if (!GetWindowRect(window, bounds)) {
        return false;
    }
    // Client coordinates start at 0,0 with the window's size: {10,20,110,70} gives {0,0,100,50}.
    rect = {0, 0, bounds.Width(), bounds.Height()};
    return true;
}

bool IsWindowVisible(HWND window)
{
    // Find rather than Ensure: a window the table has never seen reports hidden, and IsIconic not
    // minimised, without being added.
    const Entry* entry = WindowStates::Instance().Find(window);
    return entry != nullptr && entry->state.visible;
}

bool IsIconic(HWND window)
{
    const Entry* entry = WindowStates::Instance().Find(window);
    return entry != nullptr && entry->state.minimized;
}

bool SetWindowText(HWND window, std::wstring_view text)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    entry->state.title = text;
    Tell(*entry);
    return true;
}

std::wstring GetWindowText(HWND window)
{
    const Entry* entry = WindowStates::Instance().Find(window);
    // An unknown window yields an empty string and no entry is created.
    return entry == nullptr ? std::wstring() : entry->state.title;
}

bool SetWindowRoundRegion(HWND window, int ellipseWidth, int ellipseHeight)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    // Negative ellipse sizes clamp to zero.
    entry->state.roundCorner = {std::max(0, ellipseWidth), std::max(0, ellipseHeight)};
    Tell(*entry);
    return true;
}

bool SetWindowIcon(HWND window, const Frame& icon)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    // The backend makes its window on the first update; the icon needs it.
    Tell(*entry);
    ActiveDisplay().SetIcon(entry->state, icon);
    return true;
}

// Passing nullptr clears the focus; asking for the current focus window returns at once and sends
// nothing. The new focus is stored before any message goes out, so GetFocus inside the
// WM_KILLFOCUS and WM_SETFOCUS handlers already reports it, and the backend is asked for keyboard
// focus only for a visible window.
HWND SetFocus(HWND window)
{
    auto& states = WindowStates::Instance();
    const HWND previous = states.Focus();
    if (previous == window) {
        return previous;
    }
    // An invalid target fails with nullptr and leaves the focus unchanged.
    if (window != nullptr && states.Ensure(window) == nullptr) {
        return nullptr;
    }
    states.Focus() = window;
    // The previous focus window may have been destroyed since, so it is checked before
    // WM_KILLFOCUS is sent.
    if (previous != nullptr && IsWindow(previous)) {
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window != nullptr) {
        const Entry* entry = states.Find(window);
        if (entry != nullptr && entry->state.visible) {
            ActiveDisplay().Focus(entry->state);
        }
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus()
{
    return WindowStates::Instance().Focus();
}

// The rectangle and erase flag are ignored; the whole window is marked, and painting waits for
// PaintSource or UpdateWindow.
bool InvalidateRect(HWND window, const RECT*, bool)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    Invalidate(*entry);
    return true;
}

bool UpdateWindow(HWND window)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    // Clears the mark before sending so the paint source posts no second WM_PAINT for the same
    // change; unlike the paint source it does not skip minimised windows.
    if (entry->invalid && entry->state.visible) {
        entry->invalid = false;
        SendMessage(window, WM_PAINT, 0, 0);
    }
    return true;
}

// The frame is kept even for hidden windows, so LastPresentedFrame and SnapshotWindow see it; the
// backend only gets frames of visible windows.
bool PresentWindow(HWND window, Frame frame)
{
    Entry* entry = WindowStates::Instance().Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    entry->frame = std::move(frame);
    if (entry->state.visible) {
        ActiveDisplay().Present(entry->state, *entry->frame);
    }
    return true;
}

std::optional<Frame> LastPresentedFrame(HWND window)
{
    const Entry* entry = WindowStates::Instance().Find(window);
    if (entry == nullptr || !entry->frame) {
        return std::nullopt;
    }
    return entry->frame;
}

void BeginWindowMove(HWND window, POINT screenPoint)
{
    // Unknown windows are ignored here and in SetTextInputSpot, since Find never creates an entry.
    if (const Entry* entry = WindowStates::Instance().Find(window)) {
        ActiveDisplay().BeginMove(entry->state, screenPoint);
    }
}

void SetTextInputSpot(HWND window, POINT clientPoint)
{
    if (const Entry* entry = WindowStates::Instance().Find(window)) {
        ActiveDisplay().SetTextInputSpot(entry->state, clientPoint);
    }
}

RECT GetWorkArea()
{
    return ActiveDisplay().WorkArea();
}

double GetDisplayScale()
{
    return ActiveDisplay().Scale();
}

bool DisplaySupportsLayeredWindows()
{
    return ActiveDisplay().SupportsLayeredWindows();
}

const char* DisplayName()
{
    return ActiveDisplay().Name();
}

LRESULT DefDisplayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every point counts as client area, so there is no system-drawn caption or border to hit.
    if (message == WM_NCHITTEST) {
        return HTCLIENT;
    }
    if (message != WM_SYSCOMMAND) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    // The low four bits of a WM_SYSCOMMAND code are used internally by Windows, so they are masked
    // off before comparing.
    switch (wParam & 0xFFF0) {
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
    case SC_CLOSE:
        SendMessage(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
    // Every WM_SYSCOMMAND is consumed with 0, including the ones not handled above.
    return 0;
}

bool SnapshotWindow(HWND window, const std::string& hostPath)
{
    auto& states = WindowStates::Instance();
    Entry* entry = states.Ensure(window);
    if (entry == nullptr) {
        return false;
    }
    // Paints synchronously when there is no frame yet or the window is marked, so the snapshot
    // shows current content; the mark is cleared first as in UpdateWindow.
    if (!entry->frame || entry->invalid) {
        entry->invalid = false;
        SendMessage(window, WM_PAINT, 0, 0);
    }
    std::vector<const Entry*> layers;
    // Owned, visible layered windows with a frame go first, so they end up underneath the window
    // itself.
    for (const auto& [handle, other] : states.Entries()) {
        if (other.state.owner == window && other.state.layered && other.state.visible && other.frame) {
            layers.push_back(&other);
        }
    }
    // Looked up again because the WM_PAINT handler may have destroyed the window; a window that
    // still has no frame makes the snapshot fail.
    entry = states.Find(window);
    if (entry == nullptr || !entry->frame) {
        return false;
    }
    layers.push_back(entry);
    // Owned, visible tool windows with a frame are added last and so are drawn on top.
    for (const auto& [handle, other] : states.Entries()) {
        if (other.state.owner == window && other.state.tooltip && other.state.visible && other.frame) {
            layers.push_back(&other);
        }
    }

    // The canvas is the union of all layer bounds in logical pixels: a window at {100,100,300,200}
    // with a shadow at {90,90,310,210} gives a 220 by 120 canvas.
    RECT canvas = entry->state.bounds;
    for (const Entry* layer : layers) {
        canvas.left = std::min(canvas.left, layer->state.bounds.left);
        canvas.top = std::min(canvas.top, layer->state.bounds.top);
        canvas.right = std::max(canvas.right, layer->state.bounds.right);
        canvas.bottom = std::max(canvas.bottom, layer->state.bounds.bottom);
    }
    // With scale 2 that canvas becomes a 440 by 240 surface, and the window is drawn at device
    // offset (20,20).
    const double scale = GetDisplayScale();
    cairo_surface_t* target = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(canvas.Width() * scale)),
        static_cast<int>(std::lround(canvas.Height() * scale)));
    cairo_t* context = cairo_create(target);
    for (const Entry* layer : layers) {
        const Frame& frame = *layer->frame;
        // Wraps the frame's pixel buffer directly as a 32-bit ARGB surface with rows of width*4
        // bytes; cairo_paint then composites it over what earlier layers left.
        auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame.pixels.data()));
        cairo_surface_t* source = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, frame.width,
                                                                      frame.height, frame.width * 4);
        cairo_set_source_surface(context, source, std::lround((layer->state.bounds.left - canvas.left) * scale),
                                 std::lround((layer->state.bounds.top - canvas.top) * scale));
        cairo_paint(context);
        cairo_surface_destroy(source);
    }
    cairo_destroy(context);
    // Returns whether cairo wrote the PNG; the target surface is freed either way.
    const bool written = cairo_surface_write_to_png(target, hostPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(target);
    return written;
}

// The backend is told only about windows the table knew, and Erase clears the focus if it was this
// window.
void ForgetDisplayWindow(HWND window)
{
    auto& states = WindowStates::Instance();
    if (states.Find(window) == nullptr) {
        return;
    }
    states.Erase(window);
    ActiveDisplay().Forget(window);
}

std::optional<DisplayWindow> FindDisplayWindow(HWND window)
{
    const Entry* entry = WindowStates::Instance().Find(window);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->state;
}

// Records a move made outside this code: no backend update and no paint mark, since the size stays
// the same; nothing happens when the position is unchanged or the window unknown.
void MoveDisplayWindowTo(HWND window, POINT topLeft)
{
    Entry* entry = WindowStates::Instance().Find(window);
    if (entry == nullptr) {
        return;
    }
    RECT& bounds = entry->state.bounds;
    if (bounds.left == topLeft.x && bounds.top == topLeft.y) {
        return;
    }
    bounds = {topLeft.x, topLeft.y, topLeft.x + bounds.Width(), topLeft.y + bounds.Height()};
    SendMessage(window, WM_MOVE, 0, MakePointParam(topLeft.x, topLeft.y));
}

}  // namespace platform
