#pragma once

#include <string>
#include <vector>

#include "XNames.h"

// The windows of an X server as the test's own connection sees them: what is mapped where,
// their captions and properties, and windows of the test's own.
class XWindows {
public:
    explicit XWindows(_XDisplay* display) : display(display) {}

    XWindow Root() const;
    // The top-level windows that are mapped and viewable.
    std::vector<XWindow> ViewableWindows() const;
    std::string Caption(XWindow window) const;
    // The viewable window of that caption, at any depth below the root (a window manager
    // puts each client window into a frame of its own), or 0.
    XWindow Captioned(const std::string& caption) const;
    // Where the window's top-left corner is on the screen.
    void Position(XWindow window, int* x, int* y) const;
    void Size(XWindow window, int* width, int* height) const;
    // Whether a client holds the root's SubstructureRedirect, as a window manager does.
    bool Managed() const;
    // A small window of the test's own, mapped where it asks to be (USPosition, so that no
    // window manager waits for the user to place it), for a window manager to frame.
    XWindow MapProbe() const;
    // Whether a window manager has put the window into a frame: its parent is not the root.
    bool Framed(XWindow window) const;
    // The child of the root that holds the window: its frame, under a window manager.
    XWindow TopLevel(XWindow window) const;
    void Destroy(XWindow window) const;
    // Changes a property of the root, which every window manager listens to: an event for a
    // window manager that waits for one.
    void Nudge() const;
    // Maps a window over the given one, then takes it away again.
    void CoverAndUncover(XWindow window) const;
    // A property of 32-bit values, such as _NET_WM_ICON; empty when the window has none.
    std::vector<unsigned long> Cardinals(XWindow window, const char* property) const;
    // The viewable top-level windows a user can see: Wine keeps 1x1 helper windows of its
    // own mapped as well.
    std::vector<XWindow> SeenWindows() const;
    // The class half of WM_CLASS, which desktops match with a desktop entry's StartupWMClass.
    std::string WindowClass(XWindow window) const;
    // Every window from the root down with its caption, place, size, depth and state, one
    // a line; windows that are not mapped are counted, unless captioned.
    std::string WindowTree() const;

private:
    _XDisplay* display;
};
