/*
 * Drives programs on an X display from outside and observes the result. Input goes in as XTest
 * events, each flushed at once, and the picture comes back as a copy of the root window's pixels
 * that can be compared region by region. The calls that act on a program's window first search the
 * window tree for its process id, afresh each time, so no window handle is kept between calls. All
 * of them share the one connection opened by the constructor and closed by the destructor.
 */
#include "x_player.hpp"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace e2e {

// Counts pixels whose colour is not exactly equal: 25 of them in a 10 by 10 region give 0.25. The
// region must be non-empty and lie inside both pictures, since at() does no range check.
double Screenshot::difference(const Screenshot& other, int x, int y, int w, int h) const
{
    long differ = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            differ += at(i, j) == other.at(i, j) ? 0 : 1;
    return static_cast<double>(differ) / (static_cast<double>(w) * h);
}

XPlayer::XPlayer() : XPlayer(std::string()) {}

XPlayer::XPlayer(const std::string& display)
{
    // A null name makes Xlib take the display from the DISPLAY variable.
    display_ = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!display_)
        throw std::runtime_error(display.empty() ? "no X display: run the end-to-end tests under xvfb-run"
                                                 : "cannot open the X display " + display);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server has no XTest extension");
}

XPlayer::~XPlayer()
{
    if (display_)
        XCloseDisplay(display_);
}

void XPlayer::key_down(unsigned long keysym)
{
    // XTest wants a keycode, which depends on the server's keymap, so the keysym is translated at
    // each call.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
    // Without the flush the event could stay in Xlib's output buffer while the test waits for its
    // effect.
    XFlush(display_);
}

void XPlayer::key_up(unsigned long keysym)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
    XFlush(display_);
}

void XPlayer::tap(unsigned long keysym, std::chrono::milliseconds hold)
{
    key_down(keysym);
    std::this_thread::sleep_for(hold);
    key_up(keysym);
}

void XPlayer::move(int x, int y)
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XFlush(display_);
}

void XPlayer::click(int x, int y, unsigned int button)
{
    move(x, y);
    // The pauses keep motion, press and release apart in time, with the button held for about 60
    // ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
}

bool XPlayer::repeats_held_keys()
{
    XKeyboardState state{};
    XGetKeyboardControl(display_, &state);
    return state.global_auto_repeat == AutoRepeatModeOn;
}

Screenshot XPlayer::screenshot()
{
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attrs{};
    XGetWindowAttributes(display_, root, &attrs);
    XImage* image = XGetImage(display_, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image)
        throw std::runtime_error("cannot read the screen");
    // Stored row by row, the layout Screenshot::at() indexes: in a picture 1920 wide, (5, 2) is at
    // 2 * 1920 + 5 = 3845.
    std::vector<Rgb> pixels(static_cast<std::size_t>(attrs.width) * attrs.height);
    for (int y = 0; y < attrs.height; ++y)
        for (int x = 0; x < attrs.width; ++x) {
            // The shifts expect eight bits per channel with red highest: 0x336699 becomes 0x33,
            // 0x66, 0x99.
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<std::size_t>(y) * attrs.width + x] =
                Rgb{static_cast<std::uint8_t>((p >> 16) & 0xFF), static_cast<std::uint8_t>((p >> 8) & 0xFF),
                    static_cast<std::uint8_t>(p & 0xFF)};
        }
    XDestroyImage(image);
    return Screenshot(attrs.width, attrs.height, std::move(pixels));
}

// Depth-first search that tests a window before its children and returns the first match, or 0
// when the whole subtree has none.
Window XPlayer::find_window(Window under, pid_t pid)
{
    // With True the atom is looked up but not created; None means the name is unknown to the
    // server, so no window can carry the property.
    const Atom wm_pid = XInternAtom(display_, "_NET_WM_PID", True);
    if (wm_pid != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, under, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            // Xlib hands over 32-bit property items as unsigned longs, even where a long has 64
            // bits, hence the cast.
            const bool mine = count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
            XFree(data);
            if (mine)
                return under;
        }
    }
    Window root_return = 0;
    Window parent = 0;
    Window* kids = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display_, under, &root_return, &parent, &kids, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = find_window(kids[i], pid);
        if (kids)
            XFree(kids);
    }
    return found;
}

bool XPlayer::close_window_of(pid_t pid)
{
    const Window w = find_window(DefaultRootWindow(display_), pid);
    if (!w)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // Format 32 selects the data.l array, whose first item names the protocol and second the time.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which decides
    // itself whether to close.
    XSendEvent(display_, w, False, NoEventMask, &e);
    XFlush(display_);
    return true;
}

bool XPlayer::resize_window_of(pid_t pid, int w, int h)
{
    const Window window = find_window(DefaultRootWindow(display_), pid);
    if (!window)
        return false;
    XResizeWindow(display_, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // The flush sends the request but does not wait, so the new size may not be in place on
    // return.
    XFlush(display_);
    return true;
}

std::optional<std::array<int, 4>> XPlayer::window_of(pid_t pid)
{
    const Window window = find_window(DefaultRootWindow(display_), pid);
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(display_, window, &a))
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to the root instead. In a frame at (100, 50), a window placed at (5, 20) is
    // reported at (105, 70), borders aside.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return std::array<int, 4>{x, y, a.width, a.height};
}

} // namespace e2e
