#include "platform/X11ScreenTools.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

namespace platform {

namespace {

class Connection {
public:
    explicit Connection(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~Connection()
    {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ::Display* get() const { return display_; }

private:
    ::Display* display_;
};

}  // namespace

bool X11ClickAt(const std::string& displayName, int x, int y, unsigned button)
{
    const Connection connection(displayName);
    ::Display* display = connection.get();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        return false;
    }
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool X11PressKeys(const std::string& displayName, const std::vector<std::string>& keysymNames)
{
    const Connection connection(displayName);
    ::Display* display = connection.get();
    if (display == nullptr) {
        return false;
    }
    std::vector<KeyCode> codes;
    for (const std::string& name : keysymNames) {
        const KeySym symbol = XStringToKeysym(name.c_str());
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (code == 0) {
            return false;
        }
        codes.push_back(code);
    }
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    }
    XSync(display, False);
    return true;
}

unsigned long X11SelectionOwner(const std::string& displayName, const std::string& selection)
{
    const Connection connection(displayName);
    ::Display* display = connection.get();
    if (display == nullptr) {
        return 0;
    }
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
}

unsigned long X11FindWindowByName(const std::string& displayName, const std::string& utf8Name)
{
    const Connection connection(displayName);
    ::Display* display = connection.get();
    if (display == nullptr) {
        return 0;
    }
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8Atom = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long length = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], nameAtom, 0, 1024, False, utf8Atom, &type, &format, &length,
                               &remaining, &data) == Success &&
            data != nullptr && std::string(reinterpret_cast<const char*>(data), length) == utf8Name) {
            found = children[i];
        }
        if (data != nullptr) {
            XFree(data);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

bool X11SendDeleteWindow(const std::string& displayName, unsigned long window)
{
    const Connection connection(displayName);
    ::Display* display = connection.get();
    if (display == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    return sent;
}

bool X11CaptureScreen(const std::string& displayName, const std::string& pngPath)
{
    const Connection connection(displayName);
    ::Display* display = connection.get();
    if (display == nullptr) {
        return false;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XImage* image = XGetImage(display, RootWindow(display, screen), 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(target + y * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool written = cairo_surface_write_to_png(surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace platform
