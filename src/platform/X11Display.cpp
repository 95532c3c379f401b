/*
 * Connects the platform's windows to an X server. Each window's described state is turned lazily
 * into a native X window, and two maps translate between window handles and X window ids. Update
 * creates, titles, moves, shapes, maps and iconifies native windows, and Present copies finished
 * frames onto them. Once JoinMessageLoop has registered the display as a message source, Pump
 * drains server events and delivers them as pointer, key, text, focus, move and close
 * notifications. Selection text is served from a hidden 1×1 window, and coordinates cross between
 * logical units and device pixels through one scale fixed at construction.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/Display.h"
#include "platform/DisplayInput.h"
#include "platform/DisplayScale.h"
#include "platform/DisplayWindows.h"
#include "platform/MessageLoop.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

// Requests that fail (focus on a window the window manager has not mapped yet, a property the
// server refuses) must not end the program, as Xlib's default handler would.
int IgnoreXError(::Display*, XErrorEvent* error)
{
    // Returning 0 lets the failed request pass; only its numeric error code is logged.
    OutputDebugString(L"X request failed with error " + std::to_wstring(error->error_code) + L"\n");
    return 0;
}

// Input methods need a locale whose characters Xlib knows; the program's own text handling
// does not depend on it.
void PrepareInputLocale()
{
    // An empty name takes the locale from the environment; if that fails or Xlib cannot handle the
    // result, the UTF-8 C locale is used instead.
    const char* current = std::setlocale(LC_CTYPE, "");
    if (current == nullptr || XSupportsLocale() == False) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    // An empty modifier string makes Xlib take the input method choice from the XMODIFIERS
    // environment variable.
    XSetLocaleModifiers("");
}

std::optional<double> ScaleFromResources(::Display* display)
{
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) {
        return std::nullopt;
    }
    const std::string text(resources);
    const auto key = text.find("Xft.dpi:");
    if (key == std::string::npos) {
        return std::nullopt;
    }
    // Skips the 8 characters of "Xft.dpi:" and any blanks, so for the line "Xft.dpi:\t144" the
    // text "144" reaches ScaleFromDpi; on a last line without newline, end is npos and substr
    // takes the rest of the string.
    auto start = text.find_first_not_of(" \t", key + 8);
    const auto end = text.find_first_of("\n", start);
    // A key followed by nothing but blanks to the end gives no scale.
    return start == std::string::npos ? std::nullopt : ScaleFromDpi(text.substr(start, end - start));
}

// Mirrors what was last sent to the server for one window (mapping, minimizing, bounds in logical
// units, corners, title), so Update only sends what changed.
struct NativeWindow {
    Window window = 0;
    XIC inputContext = nullptr;
    bool mapped = false;
    bool layered = false;
    bool minimized = false;
    RECT bounds;
    SIZE roundCorner;
    std::wstring title;
};

class X11Display : public Display, public MessageSource {
public:
    explicit X11Display(::Display* display) : display_(display), screen_(DefaultScreen(display))
    {
        // Installed before any other request, so that failures during setup are logged instead of
        // ending the process.
        XSetErrorHandler(IgnoreXError);
        // An environment setting wins over the server's Xft.dpi resource, and 1.0 is used when
        // neither gives a scale.
        scale_ = ScaleFromEnvironment().value_or(ScaleFromResources(display).value_or(1.0));
        int eventBase = 0;
        int errorBase = 0;
        hasShape_ = XShapeQueryExtension(display_, &eventBase, &errorBase) == True;
        // Null when no input method can be opened; windows then get no input context and keys are
        // decoded with XLookupString.
        inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        deleteAtom_ = Intern("WM_DELETE_WINDOW");
        protocolsAtom_ = Intern("WM_PROTOCOLS");
        std::string compositor = "_NET_WM_CM_S" + std::to_string(screen_);
        // A compositing manager owns the selection _NET_WM_CM_S plus the screen number, e.g.
        // _NET_WM_CM_S0 on screen 0; translucent windows need both that and a 32-bit TrueColor
        // visual.
        const bool composited = XGetSelectionOwner(display_, Intern(compositor.c_str())) != None;
        hasArgbVisual_ = XMatchVisualInfo(display_, screen_, 32, TrueColor, &argbVisual_) != 0;
        layered_ = composited && hasArgbVisual_;
        // Never mapped: it only owns and requests selections, and the property change mask lets it
        // see its own properties change.
        selectionWindow_ = XCreateSimpleWindow(display_, RootWindow(display_, screen_), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display_, selectionWindow_, PropertyChangeMask);
        utf8Atom_ = Intern("UTF8_STRING");
    }

    ~X11Display() override
    {
        // Leaving the message loop first keeps Pump from running against a connection that is
        // being torn down.
        RemoveMessageSource(*this);
        for (auto& [handle, native] : windows_) {
            DestroyNative(native);
        }
        // The input method is closed before the connection it belongs to, which is closed last.
        if (inputMethod_ != nullptr) {
            XCloseIM(inputMethod_);
        }
        XDestroyWindow(display_, selectionWindow_);
        XCloseDisplay(display_);
    }

    const char* Name() const override { return "x11"; }
    double Scale() const override { return scale_; }

    RECT WorkArea() const override
    {
        // The whole screen is the fallback when the window manager publishes no _NET_WORKAREA.
        RECT area{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // Reads the first four values, the x, y, width and height of the first desktop's area;
        // Xlib returns format-32 data as an array of long.
        if (XGetWindowProperty(display_, RootWindow(display_, screen_), Intern("_NET_WORKAREA"), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
            data != nullptr && count >= 4 && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);
            // Turns x, y, width, height into edges: 0, 32, 1920, 1048 gives the rectangle 0, 32,
            // 1920, 1080.
            area = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                    static_cast<int>(values[0] + values[2]), static_cast<int>(values[1] + values[3])};
        }
        if (data != nullptr) {
            XFree(data);
        }
        // At scale 2 that rectangle becomes 0, 16, 960, 540 in logical units.
        return {Logical(area.left), Logical(area.top), Logical(area.right), Logical(area.bottom)};
    }

    bool SupportsLayeredWindows() const override { return layered_; }

    void Update(const DisplayWindow& state) override
    {
        // A translucent window is never created when the display cannot show one, so later calls
        // find no native window for it.
        if (state.layered && !layered_) {
            return;
        }
        // The native window is created on first use, so Update must come before Present, Focus and
        // the other calls that look it up.
        NativeWindow& native = Ensure(state);
        if (state.title != native.title) {
            native.title = state.title;
            const std::string utf8 = WideToUtf8(state.title);
            // WM_NAME as compound text, which every reader can decode, and _NET_WM_NAME as UTF-8.
            Xutf8SetWMProperties(display_, native.window, utf8.c_str(), nullptr, nullptr, 0, nullptr, nullptr,
                                 nullptr);
            XChangeProperty(display_, native.window, Intern("_NET_WM_NAME"), utf8Atom_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        }
        const bool resized = state.bounds.Width() != native.bounds.Width() ||
                             state.bounds.Height() != native.bounds.Height();
        if (resized || state.bounds.left != native.bounds.left || state.bounds.top != native.bounds.top) {
            native.bounds = state.bounds;
            // X refuses zero sizes, so an empty rectangle still yields a 1×1 window; the size
            // hints are resent because they carry the new position.
            XMoveResizeWindow(display_, native.window, Device(state.bounds.left), Device(state.bounds.top),
                              std::max(1, Device(state.bounds.Width())), std::max(1, Device(state.bounds.Height())));
            SetSizeHints(native);
        }
        // The shape mask depends on the size, so a resize rebuilds it even when the corners are
        // unchanged.
        if (resized || state.roundCorner.cx != native.roundCorner.cx || state.roundCorner.cy != native.roundCorner.cy) {
            native.roundCorner = state.roundCorner;
            ApplyShape(native);
        }
        if (state.visible && !native.mapped) {
            XMapRaised(display_, native.window);
            native.mapped = true;
        } else if (!state.visible && native.mapped) {
            XUnmapWindow(display_, native.window);
            native.mapped = false;
        }
        // Iconifying happens only on the change into minimized, and leaving that state maps and
        // raises the window again; the flag is recorded even while the window is hidden.
        if (state.visible && state.minimized && !native.minimized) {
            XIconifyWindow(display_, native.window, screen_);
        } else if (state.visible && !state.minimized && native.minimized) {
            XMapRaised(display_, native.window);
        }
        native.minimized = state.minimized;
        XFlush(display_);
    }

    void Present(const DisplayWindow& state, const Frame& frame) override
    {
        const auto found = windows_.find(state.window);
        // Present never creates a window: a frame for a window Update has not created, or an empty
        // frame, is dropped.
        if (found == windows_.end() || frame.pixels.empty()) {
            return;
        }
        Put(found->second, frame);
    }

    void Forget(HWND window) override
    {
        const auto found = windows_.find(window);
        if (found == windows_.end()) {
            return;
        }
        DestroyNative(found->second);
        windows_.erase(found);
        XFlush(display_);
    }

    void BeginMove(const DisplayWindow& state, POINT screenPoint) override
    {
        StartPointerMove(state.window, screenPoint);
    }

    void Focus(const DisplayWindow& state) override
    {
        const auto found = windows_.find(state.window);
        // Focus is only asked for mapped windows, since the server refuses it on an unviewable
        // one.
        if (found == windows_.end() || !found->second.mapped) {
            return;
        }
        XSetInputFocus(display_, found->second.window, RevertToParent, CurrentTime);
        XFlush(display_);
    }

    void SetTextInputSpot(const DisplayWindow& state, POINT clientPoint) override
    {
        const auto found = windows_.find(state.window);
        if (found == windows_.end() || found->second.inputContext == nullptr) {
            return;
        }
        // The spot is in device pixels relative to the window, narrowed to the short that XPoint
        // holds.
        XPoint spot{static_cast<short>(Device(clientPoint.x)), static_cast<short>(Device(clientPoint.y))};
        XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        XSetICValues(found->second.inputContext, XNPreeditAttributes, attributes, nullptr);
        XFree(attributes);
    }

    void SetIcon(const DisplayWindow& state, const Frame& icon) override
    {
        const auto found = windows_.find(state.window);
        if (found == windows_.end() || icon.pixels.empty()) {
            return;
        }
        // The property holds longs, whatever their width, with 32 bits of straight (not
        // premultiplied) ARGB in each.
        std::vector<unsigned long> data{static_cast<unsigned long>(icon.width), static_cast<unsigned long>(icon.height)};
        // A 16×16 icon thus becomes 258 longs: width, height, then one per pixel in the frame's
        // order.
        for (const std::uint32_t pixel : icon.pixels) {
            data.push_back(Unpremultiplied(pixel));
        }
        XChangeProperty(display_, found->second.window, Intern("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        XFlush(display_);
    }

    void SetSelectionText(Selection selection, const std::wstring& text) override
    {
        const ::Atom atom = SelectionAtom(selection);
        // The text is stored before ownership is claimed, because requests from other programs are
        // answered from ownedSelections_.
        ownedSelections_[atom] = WideToUtf8(text);
        // Claims with the timestamp of the last button or key event, which is CurrentTime until
        // one arrives.
        XSetSelectionOwner(display_, atom, selectionWindow_, lastEventTime_);
        // The server can ignore the claim without reporting an error, so ownership is read back
        // and the stored text dropped when the claim did not take.
        if (XGetSelectionOwner(display_, atom) != selectionWindow_) {
            ownedSelections_.erase(atom);
        }
        XFlush(display_);
    }

    std::optional<std::wstring> GetSelectionText(Selection selection) override
    {
        const ::Atom atom = SelectionAtom(selection);
        const Window owner = XGetSelectionOwner(display_, atom);
        if (owner == None) {
            return std::nullopt;
        }
        // Our own selection is answered from memory: the wait below takes only SelectionNotify
        // events, so a conversion request to ourselves would go unanswered until the timeout.
        if (owner == selectionWindow_) {
            const auto owned = ownedSelections_.find(atom);
            if (owned == ownedSelections_.end() || owned->second.empty()) {
                return std::nullopt;
            }
            return Utf8ToWide(owned->second);
        }
        const ::Atom property = Intern("VNMINI_SELECTION");
        // Clearing the property first keeps text left from an earlier transfer from being taken as
        // this answer.
        XDeleteProperty(display_, selectionWindow_, property);
        XConvertSelection(display_, atom, utf8Atom_, property, selectionWindow_, lastEventTime_);
        XFlush(display_);
        XEvent event;
        // A property of None in the notification means the owner refused the conversion.
        if (!WaitForSelectionNotify(event) || event.xselection.property == None) {
            return std::nullopt;
        }
        return ReadTextProperty(property);
    }

    void JoinMessageLoop() override { AddMessageSource(*this); }

    // The connection's file descriptor, on which the message loop can wait before calling Pump.
    int WaitHandle() const override { return ConnectionNumber(display_); }

    void Pump() override
    {
        // XPending also reads whatever has arrived on the connection, so one call handles every
        // event queued by then.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            // With None as window, the input method sees events of every window and may consume
            // keys it is composing.
            if (XFilterEvent(&event, None) == True) {
                continue;
            }
            if (event.xany.window == selectionWindow_ || event.type == SelectionRequest) {
                HandleSelectionEvent(event);
                continue;
            }
            Handle(event);
        }
    }

private:
    ::Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    ::Atom SelectionAtom(Selection selection) const
    {
        return selection == Selection::Clipboard ? Intern("CLIPBOARD") : XA_PRIMARY;
    }

    // The owner of a selection answers through the server; a program that never does must not
    // hang the window, so the wait ends after a second.
    bool WaitForSelectionNotify(XEvent& event)
    {
        constexpr int kAnswerWaitMs = 1000;
        constexpr int kPollMs = 20;
        for (int waited = 0; waited <= kAnswerWaitMs; waited += kPollMs) {
            // Only SelectionNotify for the hidden window is taken; other events stay queued for
            // Pump.
            if (XCheckTypedWindowEvent(display_, selectionWindow_, SelectionNotify, &event) == True) {
                return true;
            }
            pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
            // With 20 ms steps the loop checks 51 times, at 0 through 1000 ms waited, before
            // giving up.
            poll(&descriptor, 1, kPollMs);
        }
        return false;
    }

    std::optional<std::wstring> ReadTextProperty(::Atom property)
    {
        // Paths and names are short: a transfer in pieces (INCR) is not taken.
        constexpr long kMaxLongs = 64 * 1024;
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so 64 * 1024 allows 256 KiB of text; True deletes
        // the property once it has been read.
        const int status = XGetWindowProperty(display_, selectionWindow_, property, 0, kMaxLongs, True,
                                              AnyPropertyType, &type, &format, &count, &remaining, &data);
        std::optional<std::wstring> text;
        // Only 8-bit UTF8_STRING or STRING data is accepted; any other reply, an INCR one
        // included, gives no text.
        if (status == Success && data != nullptr && format == 8 && (type == utf8Atom_ || type == XA_STRING)) {
            const std::string bytes(reinterpret_cast<const char*>(data), count);
            // STRING bytes are widened one by one without decoding.
            text = type == utf8Atom_ ? Utf8ToWide(bytes) : std::wstring(bytes.begin(), bytes.end());
        }
        if (data != nullptr) {
            XFree(data);
        }
        return text;
    }

    void HandleSelectionEvent(const XEvent& event)
    {
        if (event.type == SelectionClear) {
            // Another client has taken the selection, so its stored text is dropped and later
            // reads go through the server.
            ownedSelections_.erase(event.xselectionclear.selection);
        } else if (event.type == SelectionRequest) {
            AnswerSelectionRequest(event.xselectionrequest);
        }
    }

    // Another program pastes: it gets the text as UTF-8 (or Latin-1 STRING when it asks for
    // that), or the list of targets offered.
    void AnswerSelectionRequest(const XSelectionRequestEvent& request)
    {
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.display = request.display;
        answer.requestor = request.requestor;
        answer.selection = request.selection;
        answer.target = request.target;
        answer.time = request.time;
        answer.property = None;
        // A requestor that names no property gets the answer in the property named after the
        // target.
        const ::Atom property = request.property == None ? request.target : request.property;
        const auto owned = ownedSelections_.find(request.selection);
        const ::Atom targetsAtom = Intern("TARGETS");
        // Unknown targets and selections no longer owned leave answer.property at None, which
        // tells the requestor the conversion was refused; the notification is sent in every case
        // so the requestor never waits in vain.
        if (owned != ownedSelections_.end()) {
            if (request.target == targetsAtom) {
                // Four targets, matching the count passed to XChangeProperty; TEXT is answered
                // with the UTF-8 bytes.
                const ::Atom targets[] = {targetsAtom, utf8Atom_, XA_STRING, Intern("TEXT")};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 4);
                answer.property = property;
            } else if (request.target == utf8Atom_ || request.target == Intern("TEXT")) {
                XChangeProperty(display_, request.requestor, property, utf8Atom_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(owned->second.data()),
                                static_cast<int>(owned->second.size()));
                answer.property = property;
            } else if (request.target == XA_STRING) {
                std::string latin1;
                for (const wchar_t character : Utf8ToWide(owned->second)) {
                    // Characters above 0xFF have no Latin-1 form and become '?', so "€5" is sent
                    // as "?5".
                    latin1 += character < 0x100 ? static_cast<char>(character) : '?';
                }
                XChangeProperty(display_, request.requestor, property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(latin1.data()),
                                static_cast<int>(latin1.size()));
                answer.property = property;
            }
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
        XFlush(display_);
    }
    // Both round to nearest: at scale 1.5, logical 101 becomes 151.5 and then 152 device pixels,
    // and Logical(152) gives 101.33, i.e. 101.
    int Device(int logical) const { return static_cast<int>(std::lround(logical * scale_)); }
    int Logical(int device) const { return static_cast<int>(std::lround(device / scale_)); }

    NativeWindow& Ensure(const DisplayWindow& state)
    {
        auto found = windows_.find(state.window);
        if (found != windows_.end()) {
            return found->second;
        }
        // The entry is made before the X window exists, and DecorateNative fills in its input
        // context.
        NativeWindow& native = windows_[state.window];
        native.layered = state.layered;
        native.bounds = state.bounds;
        XSetWindowAttributes attributes{};
        // With a non-default visual the server needs a border pixel and colormap, so the border
        // pixel is always set (0 from the zeroed attributes) and layered windows get their own
        // colormap.
        unsigned long mask = CWEventMask | CWBackPixel | CWBorderPixel;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                LeaveWindowMask | KeyPressMask | FocusChangeMask | StructureNotifyMask;
        Visual* visual = DefaultVisual(display_, screen_);
        int depth = DefaultDepth(display_, screen_);
        if (state.tooltip) {
            // Override-redirect keeps the window manager from framing or placing tooltips;
            // tooltips and layered windows select only exposure and structure events and so
            // receive no input.
            attributes.override_redirect = True;
            attributes.event_mask = ExposureMask | StructureNotifyMask;
            mask |= CWOverrideRedirect;
        }
        if (state.layered) {
            visual = argbVisual_.visual;
            depth = 32;
            attributes.colormap = XCreateColormap(display_, RootWindow(display_, screen_), visual, AllocNone);
            mask |= CWColormap;
            attributes.event_mask = ExposureMask | StructureNotifyMask;
        }
        native.window = XCreateWindow(display_, RootWindow(display_, screen_), Device(state.bounds.left),
                                      Device(state.bounds.top), std::max(1, Device(state.bounds.Width())),
                                      std::max(1, Device(state.bounds.Height())), 0, depth, InputOutput, visual,
                                      mask, &attributes);
        // Lets event handling find the platform handle from the X window id the server reports.
        handles_[native.window] = state.window;
        DecorateNative(native, state);
        return native;
    }

    void DecorateNative(NativeWindow& native, const DisplayWindow& state)
    {
        // The skin draws the whole window: ask the window manager for no frame at all.
        const long motifHints[5] = {2, 0, 0, 0, 0};
        XChangeProperty(display_, native.window, Intern("_MOTIF_WM_HINTS"), Intern("_MOTIF_WM_HINTS"), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(motifHints), 5);
        ::Atom protocols = deleteAtom_;
        // With WM_DELETE_WINDOW announced, the window manager's close asks through a WM_PROTOCOLS
        // client message, delivered as a close request, instead of ending the connection.
        XSetWMProtocols(display_, native.window, &protocols, 1);
        XClassHint classHint{const_cast<char*>("vnmini"), const_cast<char*>("vnmini")};
        XSetClassHint(display_, native.window, &classHint);
        // The owner becomes transient-for only if its native window already exists.
        if (state.owner != nullptr) {
            if (const auto owner = windows_.find(state.owner); owner != windows_.end()) {
                XSetTransientForHint(display_, native.window, owner->second.window);
            }
        }
        if (state.layered) {
            // Click-through: an empty input shape lets the pointer fall to what lies below.
            if (hasShape_) {
                XShapeCombineRectangles(display_, native.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
            }
            const ::Atom type = Intern("_NET_WM_WINDOW_TYPE_DND");
            XChangeProperty(display_, native.window, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&type), 1);
        } else if (state.tooltip) {
            const ::Atom type = Intern("_NET_WM_WINDOW_TYPE_TOOLTIP");
            XChangeProperty(display_, native.window, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&type), 1);
        } else if (inputMethod_ != nullptr) {
            // The window neither draws preedit nor status text itself; composing is left to the
            // input method.
            native.inputContext = XCreateIC(inputMethod_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                            XNClientWindow, native.window, XNFocusWindow, native.window, nullptr);
            long filterMask = 0;
            if (native.inputContext != nullptr &&
                XGetICValues(native.inputContext, XNFilterEvents, &filterMask, nullptr) == nullptr) {
                XSelectInput(display_, native.window,
                             ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                                 KeyPressMask | FocusChangeMask | StructureNotifyMask | filterMask);
            }
        }
        SetSizeHints(native);
    }

    // Without these a window manager may place the window where it likes.
    void SetSizeHints(const NativeWindow& native)
    {
        XSizeHints hints{};
        // Both the user and the program position flags are set, so a manager honouring either
        // keeps the given position.
        hints.flags = USPosition | PPosition;
        hints.x = Device(native.bounds.left);
        hints.y = Device(native.bounds.top);
        XSetWMNormalHints(display_, native.window, &hints);
    }

    void ApplyShape(const NativeWindow& native)
    {
        // Layered windows are skipped, leaving the empty input shape set at creation untouched.
        if (!hasShape_ || native.layered) {
            return;
        }
        const int width = std::max(1, Device(native.bounds.Width()));
        const int height = std::max(1, Device(native.bounds.Height()));
        const int ellipseWidth = Device(native.roundCorner.cx);
        const int ellipseHeight = Device(native.roundCorner.cy);
        // A zero or negative corner removes the bounding mask, restoring the plain rectangle.
        if (ellipseWidth <= 0 || ellipseHeight <= 0) {
            XShapeCombineMask(display_, native.window, ShapeBounding, 0, 0, None, ShapeSet);
            return;
        }
        // A 1-bit mask, cleared to 0 and then set to 1 wherever the window shows.
        const Pixmap mask = XCreatePixmap(display_, native.window, width, height, 1);
        const GC context = XCreateGC(display_, mask, 0, nullptr);
        XSetForeground(display_, context, 0);
        XFillRectangle(display_, mask, context, 0, 0, width, height);
        XSetForeground(display_, context, 1);
        // Two rectangles inset by half the ellipse form a cross and four full ellipses round its
        // corners: for 100×60 with 10×10 corners, columns 5–94 and rows 5–54 are filled whole and
        // circles of diameter 10 sit in each corner.
        XFillRectangle(display_, mask, context, ellipseWidth / 2, 0, width - ellipseWidth, height);
        XFillRectangle(display_, mask, context, 0, ellipseHeight / 2, width, height - ellipseHeight);
        // Arc angles are in 64ths of a degree, so 360 * 64 draws the full ellipse.
        XFillArc(display_, mask, context, 0, 0, ellipseWidth, ellipseHeight, 0, 360 * 64);
        XFillArc(display_, mask, context, width - ellipseWidth, 0, ellipseWidth, ellipseHeight, 0, 360 * 64);
        XFillArc(display_, mask, context, 0, height - ellipseHeight, ellipseWidth, ellipseHeight, 0, 360 * 64);
        XFillArc(display_, mask, context, width - ellipseWidth, height - ellipseHeight, ellipseWidth, ellipseHeight, 0,
                 360 * 64);
        XShapeCombineMask(display_, native.window, ShapeBounding, 0, 0, mask, ShapeSet);
        XFreeGC(display_, context);
        XFreePixmap(display_, mask);
    }

    void Put(const NativeWindow& native, const Frame& frame)
    {
        const bool argb = native.layered;
        Visual* visual = argb ? argbVisual_.visual : DefaultVisual(display_, screen_);
        const int depth = argb ? 32 : DefaultDepth(display_, screen_);
        auto* data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(frame.pixels.data()));
        // The image borrows the frame's pixels as 32-bit rows of width * 4 bytes in the window's
        // visual; nothing is copied.
        XImage* image = XCreateImage(display_, visual, depth, ZPixmap, 0, data, frame.width, frame.height, 32,
                                     frame.width * 4);
        if (image == nullptr) {
            return;
        }
        const GC context = XCreateGC(display_, native.window, 0, nullptr);
        XPutImage(display_, native.window, context, image, 0, 0, 0, 0, frame.width, frame.height);
        XFreeGC(display_, context);
        image->data = nullptr;  // the frame keeps its pixels
        XDestroyImage(image);
        XFlush(display_);
    }

    void DestroyNative(NativeWindow& native)
    {
        if (native.inputContext != nullptr) {
            // The input context is destroyed before the window it refers to.
            XDestroyIC(native.inputContext);
        }
        // Once the id is gone, later events for this X window find no handle and are ignored.
        handles_.erase(native.window);
        XDestroyWindow(display_, native.window);
    }

    HWND Handle(Window window) const
    {
        const auto found = handles_.find(window);
        return found == handles_.end() ? nullptr : found->second;
    }

    POINT ClientPoint(HWND window, int rootX, int rootY) const
    {
        RECT bounds;
        GetWindowRect(window, bounds);
        // Root device coordinates become logical and then window-relative: at scale 2, root 300,
        // 200 over a window at 100, 50 gives 50, 50.
        return {Logical(rootX) - bounds.left, Logical(rootY) - bounds.top};
    }

    void Handle(XEvent& event)
    {
        const HWND window = Handle(event.xany.window);
        if (window == nullptr) {
            return;
        }
        switch (event.type) {
        case Expose:
            // Count 0 marks the last Expose of a series, so a window is repainted once per series,
            // not once per damaged rectangle.
            if (event.xexpose.count == 0) {
                Reexpose(window);
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            // These timestamps are what SetSelectionText claims ownership with.
            lastEventTime_ = event.xbutton.time;
            // Only the left button reports both press and release and the middle button only its
            // press; every other button is ignored.
            if (event.xbutton.button == Button1) {
                DeliverPointerButton(window, event.type == ButtonPress,
                                     ClientPoint(window, event.xbutton.x_root, event.xbutton.y_root),
                                     Modifiers(event.xbutton.state));
            } else if (event.xbutton.button == Button2 && event.type == ButtonPress) {
                DeliverMiddleButton(window, ClientPoint(window, event.xbutton.x_root, event.xbutton.y_root));
            }
            break;
        case MotionNotify:
            DeliverPointerMove(window, ClientPoint(window, event.xmotion.x_root, event.xmotion.y_root));
            break;
        case LeaveNotify:
            // Crossings caused by grabs and ungrabs do not count as the pointer leaving.
            if (event.xcrossing.mode == NotifyNormal) {
                DeliverPointerLeave(window);
            }
            break;
        case KeyPress:
            lastEventTime_ = event.xkey.time;
            HandleKey(window, event.xkey);
            break;
        case FocusIn:
        case FocusOut:
            // The input context's focus follows the window's, so composing only happens in the
            // focused window.
            if (const auto found = windows_.find(window); found != windows_.end() && found->second.inputContext) {
                (event.type == FocusIn ? XSetICFocus : XUnsetICFocus)(found->second.inputContext);
            }
            break;
        case ConfigureNotify:
            HandleConfigure(window, event.xconfigure);
            break;
        case ClientMessage:
            if (event.xclient.message_type == protocolsAtom_ &&
                static_cast<::Atom>(event.xclient.data.l[0]) == deleteAtom_) {
                DeliverCloseRequest(window);
            }
            break;
        default:
            break;
        }
    }

    void Reexpose(HWND window)
    {
        const auto found = windows_.find(window);
        // A window with a stored frame is repainted straight from it; otherwise it is told it was
        // exposed so it draws again.
        const auto frame = LastPresentedFrame(window);
        if (found == windows_.end() || !frame) {
            DeliverExposed(window);
            return;
        }
        Put(found->second, *frame);
    }

    void HandleConfigure(HWND window, const XConfigureEvent& configure)
    {
        int rootX = configure.x;
        int rootY = configure.y;
        // Real ConfigureNotify events give the position relative to the parent, which under a
        // reparenting window manager is its frame, so the origin is translated to root
        // coordinates; synthetic ones sent by the window manager already carry root coordinates.
        if (configure.send_event == False) {
            Window child = 0;
            XTranslateCoordinates(display_, configure.window, RootWindow(display_, screen_), 0, 0, &rootX, &rootY,
                                  &child);
        }
        const auto found = windows_.find(window);
        if (found == windows_.end()) {
            return;
        }
        const POINT topLeft{Logical(rootX), Logical(rootY)};
        NativeWindow& native = found->second;
        // Only the position is taken from the event; the size stays the one last requested.
        native.bounds = {topLeft.x, topLeft.y, topLeft.x + native.bounds.Width(), topLeft.y + native.bounds.Height()};
        MoveDisplayWindowTo(window, topLeft);
    }

    void HandleKey(HWND window, XKeyEvent& key)
    {
        const auto found = windows_.find(window);
        // One byte is kept spare; when the input-method lookup overflows, the text is dropped
        // rather than retried with a larger buffer.
        char buffer[256];
        KeySym symbol = NoSymbol;
        Status status = XLookupNone;
        int length = 0;
        if (found != windows_.end() && found->second.inputContext != nullptr) {
            length = Xutf8LookupString(found->second.inputContext, &key, buffer, sizeof buffer - 1, &symbol, &status);
            if (status == XBufferOverflow) {
                length = 0;
            }
        } else {
            length = XLookupString(&key, buffer, sizeof buffer - 1, &symbol, nullptr);
        }
        const WPARAM modifiers = Modifiers(key.state);
        // Mapped editing keys are delivered as keys and type nothing, except space, which goes on
        // and may also be typed.
        if (const WPARAM virtualKey = VirtualKey(symbol)) {
            DeliverKey(window, virtualKey, modifiers);
            if (virtualKey != VK_SPACE) {
                return;
            }
        }
        // Shortcuts: a letter with Control held arrives as its upper-case key and types nothing.
        if ((modifiers & MK_CONTROL) != 0) {
            // Level 0 of the key's first group gives the unshifted symbol, so Ctrl+C and
            // Ctrl+Shift+C both yield XK_c and deliver 'A' + 2, that is 'C'.
            const KeySym lower = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(key.keycode), 0, 0);
            if (lower >= XK_a && lower <= XK_z) {
                DeliverKey(window, static_cast<WPARAM>('A' + (lower - XK_a)), modifiers);
            }
            // With Control held nothing is typed, even for keys outside a to z.
            return;
        }
        // Control characters and DEL are not delivered as text; only the first byte is checked.
        if (length > 0 && static_cast<unsigned char>(buffer[0]) >= 0x20 && buffer[0] != 0x7F) {
            DeliverText(window, Utf8ToWide(std::string_view(buffer, static_cast<std::size_t>(length))));
        }
    }

    static unsigned long Unpremultiplied(std::uint32_t pixel)
    {
        // 0x80402000 has alpha 128, so red 0x40 becomes 64 * 255 / 128 = 127 (0x7F) and green 0x20
        // becomes 63 (0x3F), giving 0x807F3F00; alpha 0 and 255 pass unchanged, and a channel
        // above alpha is clamped to 0xFF.
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0 || alpha == 0xFF) {
            return pixel;
        }
        const auto channel = [&](int shift) { return std::min<std::uint32_t>(0xFF, ((pixel >> shift) & 0xFF) * 0xFF / alpha) << shift; };
        return (alpha << 24) | channel(16) | channel(8) | channel(0);
    }

    static WPARAM Modifiers(unsigned int state)
    {
        // Only Shift and Control are reported; other modifier bits are dropped.
        return ((state & ShiftMask) != 0 ? MK_SHIFT : 0) | ((state & ControlMask) != 0 ? MK_CONTROL : 0);
    }

    static WPARAM VirtualKey(KeySym symbol)
    {
        // Keypad keys and Shift+Tab's ISO_Left_Tab map to the same virtual keys as the main ones;
        // any other symbol gives 0.
        static const std::map<KeySym, WPARAM> keys = {
            {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB},     {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN},
            {XK_Escape, VK_ESCAPE},  {XK_space, VK_SPACE}, {XK_End, VK_END},       {XK_Home, VK_HOME},
            {XK_Left, VK_LEFT},      {XK_Right, VK_RIGHT}, {XK_Delete, VK_DELETE},  {XK_ISO_Left_Tab, VK_TAB},
            {XK_KP_Left, VK_LEFT},   {XK_KP_Right, VK_RIGHT}, {XK_KP_Home, VK_HOME}, {XK_KP_End, VK_END},
            {XK_KP_Delete, VK_DELETE},
        };
        const auto found = keys.find(symbol);
        return found == keys.end() ? 0 : found->second;
    }

    ::Display* display_;
    int screen_;
    double scale_ = 1.0;
    bool hasShape_ = false;
    bool hasArgbVisual_ = false;
    // True only when a compositor runs and a 32-bit visual was found.
    bool layered_ = false;
    XVisualInfo argbVisual_{};
    XIM inputMethod_ = nullptr;
    ::Atom deleteAtom_ = None;
    ::Atom utf8Atom_ = None;
    // Owns the selections this program sets and receives the text of others'.
    Window selectionWindow_ = 0;
    // Text this program offers, as UTF-8 per selection atom; an entry lasts only while ownership
    // holds.
    std::map<::Atom, std::string> ownedSelections_;
    Time lastEventTime_ = CurrentTime;
    ::Atom protocolsAtom_ = None;
    // Ensure adds to both this map and handles_; DestroyNative removes the handles_ entry and
    // Forget removes this one.
    std::map<HWND, NativeWindow> windows_;
    std::map<Window, HWND> handles_;
};

}  // namespace

std::unique_ptr<Display> MakeX11Display(const std::string& displayName)
{
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        return nullptr;
    }
    // The locale must be set before the constructor opens the input method, which depends on it.
    PrepareInputLocale();
    return std::make_unique<X11Display>(display);
}

}  // namespace platform
