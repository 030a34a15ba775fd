/*
 * Queries an X server's windows, and makes or changes a few for a test, over a connection that the
 * object borrows and never opens or closes. Methods that change something end with XSync, so the
 * server has carried out the request by the time they return, though other clients may not have
 * reacted yet. Queries start from zeroed or null results in most places, so a failed call reads as
 * nothing found. That needs an Xlib error handler that returns, since the default one ends the
 * process.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

#include "XClose.h"

namespace {

// Enough for a few desktops' windows.
constexpr int kTreeLines = 200;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

XWindow XWindows::Root() const
{
    return DefaultRootWindow(display);
}

std::string XWindows::Caption(Window window) const
{
    return CaptionOf(display, window);
}

Window XWindows::Captioned(const std::string& caption) const
{
    return FindCaptioned(display, caption);
}

// Returned in stacking order, bottommost first, as XQueryTree lists the children. A failed query
// leaves the count at 0 and gives an empty list.
std::vector<XWindow> XWindows::ViewableWindows() const
{
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<XWindow> viewable;
    XSync(display, False);
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A child can be destroyed between the tree query and this call; a zero return leaves it
        // out.
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            viewable.push_back(children[i]);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return viewable;
}

// Translates the window's own origin (0,0) into root coordinates, so it works at any depth: a
// borderless client at 4,20 inside a borderless frame at 100,50 gives 104,70. XGetWindowAttributes
// would give only the place inside the parent.
void XWindows::Position(Window window, int* x, int* y) const
{
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

bool XWindows::Managed() const
{
    // Read, not tried: holding the redirect even for a moment could turn a window manager
    // that starts just then away.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    // all_event_masks joins what all clients have selected on the root; your_event_mask would show
    // this connection's selection alone.
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// The caller owns the window and hands it to Destroy when done. Under a window manager the map
// request is redirected, so the probe may be neither mapped nor framed yet on return: poll Framed
// for that.
Window XWindows::MapProbe() const
{
    XSetWindowAttributes set;
    set.background_pixel = BlackPixel(display, DefaultScreen(display));
    // CWBackPixel tells Xlib to read only background_pixel from set, whose other fields are
    // uninitialised.
    const Window probe =
        XCreateWindow(display, DefaultRootWindow(display), 10, 10, 20, 20, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel, &set);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = 10;
    hints.y = 10;
    hints.width = 20;
    hints.height = 20;
    XSetWMNormalHints(display, probe, &hints);
    XStoreName(display, probe, "quorvath-test-probe");
    XMapWindow(display, probe);
    XSync(display, False);
    return probe;
}

// A window whose tree can't be queried comes back from TopLevel as itself, so it counts as
// unframed.
bool XWindows::Framed(Window window) const
{
    return TopLevel(window) != window;
}

// Climbs parent by parent until the next one up is the root. For a client inside a frame, the
// first pass moves to the frame and the second returns it; an unframed window returns itself at
// once.
Window XWindows::TopLevel(Window window) const
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            return window;
        }
        // Only the parent is wanted, but Xlib allocates the child list on each pass, so it is
        // freed before any return below.
        if (children != nullptr) {
            XFree(children);
        }
        // The parent is 0 when the window passed in is the root itself.
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

void XWindows::Destroy(Window window) const
{
    XDestroyWindow(display, window);
    XSync(display, False);
}

void XWindows::Nudge() const
{
    const Atom atom = XInternAtom(display, "_QUORVATH_TEST_NUDGE", False);
    const unsigned char value = 0;
    // The server sends PropertyNotify even when the new value equals the old, so repeated nudges
    // each make an event.
    XChangeProperty(display, DefaultRootWindow(display), atom, XA_CARDINAL, 8, PropModeReplace,
                    &value, 1);
    XSync(display, False);
}

std::vector<unsigned long> XWindows::Cardinals(Window window, const char* property) const
{
    std::vector<unsigned long> values;
    const Atom atom = XInternAtom(display, property, False);
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // The offset and the 65536 are in 32-bit units, so one pass fetches up to 256 KiB. A
        // property of another type comes back with its real type and no data, and a missing one
        // with type None; both end the loop below.
        if (XGetWindowProperty(display, window, atom, offset, 65536, False, XA_CARDINAL, &type,
                               &format, &count, &left, &data) != Success) {
            break;
        }
        // Xlib hands 32-bit values over as longs, sign-extended.
        if (type == XA_CARDINAL && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                // Where long has 64 bits, 0xFF000000 arrives as 0xFFFFFFFFFF000000; the mask
                // restores it.
                values.push_back(longs[i] & 0xFFFFFFFFUL);
            }
        }
        if (data != nullptr) {
            XFree(data);
        }
        if (type != XA_CARDINAL || format != 32 || left == 0) {
            break;
        }
        // At format 32 one item is one offset unit. A property of 65538 values yields 65536 on the
        // first pass, with 8 bytes left, and the last 2 on the second.
        offset += long(count);
    }
    return values;
}

// The size excludes the window's border, and is 0x0 when the attributes can't be read.
void XWindows::Size(Window window, int* width, int* height) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    *width = attributes.width;
    *height = attributes.height;
}

std::string XWindows::WindowTree() const
{
    XSync(display, False);
    std::string tree;
    struct Pending {
        Window window;
        int depth;
    };
    // A stack instead of recursion: each window's children are pushed above its waiting siblings,
    // so a subtree is listed in full before the next sibling.
    std::vector<Pending> pending = {{DefaultRootWindow(display), 0}};
    int lines = 0;
    // The limit counts windows; the summary lines of unmapped children come on top of it.
    while (!pending.empty() && lines < kTreeLines) {
        const Pending at = pending.back();
        pending.pop_back();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, at.window, &attributes) == 0) {
            continue;
        }
        const std::string caption = Caption(at.window);
        int x = 0;
        int y = 0;
        Position(at.window, &x, &y);
        const char* state = attributes.map_state == IsViewable     ? "viewable"
                            : attributes.map_state == IsUnviewable ? "unviewable"
                                                                   : "unmapped";
        tree += std::string(std::size_t(at.depth) * 2, ' ') + std::to_string(at.window) +
                (caption.empty() ? "" : " \"" + caption + "\"") + " at " + std::to_string(x) + "," +
                std::to_string(y) + " " + std::to_string(attributes.width) + "x" +
                std::to_string(attributes.height) + " depth " + std::to_string(attributes.depth) +
                " " + state + (attributes.c_class == InputOnly ? " input-only" : "") + "\n";
        ++lines;
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at.window, &root, &parent, &children, &count) == 0) {
            continue;
        }
        int unmapped = 0;
        // The topmost child is the last: listed first, as the screen shows them.
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes child{};
            // A child counted here is not pushed, so its own subtree stays out as well. One whose
            // attributes can't be read is pushed, and dropped when popped if they still can't be.
            if (XGetWindowAttributes(display, children[i], &child) != 0 &&
                child.map_state == IsUnmapped && Caption(children[i]).empty()) {
                ++unmapped;
            } else {
                pending.push_back({children[i], at.depth + 1});
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        // Written before the children are popped, so the count stands directly under its parent's
        // line.
        if (unmapped > 0) {
            tree += std::string(std::size_t(at.depth + 1) * 2, ' ') + "and " +
                    std::to_string(unmapped) + " unmapped windows without a caption\n";
        }
    }
    return tree;
}

void XWindows::CoverAndUncover(Window window) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XSetWindowAttributes set;
    // Keeps a window manager from framing or moving the cover.
    set.override_redirect = True;
    set.background_pixel = WhitePixel(display, DefaultScreen(display));
    // The attributes' x and y are relative to the window's parent, so the cover lands on the
    // window when that parent is the root.
    const Window cover =
        XCreateWindow(display, DefaultRootWindow(display), attributes.x, attributes.y,
                      unsigned(attributes.width), unsigned(attributes.height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
    XMapRaised(display, cover);
    XSync(display, False);
    // XSync waits for the server only; the pauses give other clients time to handle the covering,
    // and then to repaint what is exposed.
    Pause(300);
    XDestroyWindow(display, cover);
    XSync(display, False);
    Pause(300);
}

std::vector<XWindow> XWindows::SeenWindows() const
{
    std::vector<XWindow> seen;
    for (const XWindow window : ViewableWindows()) {
        int width = 0;
        int height = 0;
        Size(window, &width, &height);
        // Only windows of at most 1x1 are left out: a 1x5 one still counts as seen.
        if (width > 1 || height > 1) {
            seen.push_back(window);
        }
    }
    return seen;
}

// Empty when the window has no WM_CLASS. Xlib allocates both strings of the hint, so both are
// freed, after the class is copied.
std::string XWindows::WindowClass(Window window) const
{
    XClassHint hint{};
    std::string windowClass;
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_class != nullptr) {
            windowClass = hint.res_class;
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return windowClass;
}
