#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Failure.h"
#include "Image.h"
#include "Spawn.h"
#include "TempFolder.h"

// Xlib's own names stay out of the tests: its macros clash with GoogleTest's.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's name for a Display

using XWindow = unsigned long;

// The X servers the tests run on: Xvfb; Xephyr, whose screen is a window of another
// server, as a nested desktop shows; and TigerVNC's, whose screen a VNC viewer shows.
enum class XServerKind { Xvfb, Xephyr, Xtigervnc };

// A private X server, which picks a free display itself (-displayfd), listens on no TCP
// port and is stopped by its PID. The test talks to it through one Xlib connection.
class XServer {
public:
    // An Xvfb with a screen of width x height pixels of the given depth.
    explicit XServer(int width = 1024, int height = 768, int depth = 24);
    // The same, with the server's own options after it ("-extension", "GLX" leaves an
    // extension out, "+iglx" allows indirect GLX). With cookies, the server takes only the
    // clients that show its cookie (-auth), as a desktop's does; the test's own
    // connection, its captures and ClientEnvironment show it. An Xephyr gets an Xvfb of
    // its own to show its screen on.
    XServer(int width, int height, int depth, const std::vector<std::string>& options,
            bool cookies = false, XServerKind kind = XServerKind::Xvfb);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Name() const { return name; }
    // The server whose window shows this one's screen (an Xephyr's), or null.
    const XServer* Host() const { return host.get(); }
    XWindow Root() const;
    // What a client needs to reach the server, as NAME=VALUE entries: DISPLAY, and
    // XAUTHORITY where the server wants cookies.
    std::vector<std::string> ClientEnvironment() const;
    // A file holding an untrusted cookie of the server (xauth generate ... untrusted), as
    // ssh -X makes for the programs it forwards: the server shows their clients no more
    // than the core protocol (no GLX, RANDR or MIT-SHM).
    std::string UntrustedCookies() const;

    // The top-level windows that are mapped and viewable.
    std::vector<XWindow> ViewableWindows() const;
    std::string Caption(XWindow window) const;
    // The viewable window of that caption, at any depth below the root (a window manager
    // puts each client window into a frame of its own), or 0.
    XWindow Captioned(const std::string& caption) const;
    // Where the window's top-left corner is on the screen.
    void Position(XWindow window, int* x, int* y) const;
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
    // A property of 32-bit values, such as _NET_WM_ICON; empty when the window has none.
    std::vector<unsigned long> Cardinals(XWindow window, const char* property) const;
    void Size(XWindow window, int* width, int* height) const;
    // What the window shows, captured with xwd, in the colours the screen shows: the part
    // of it that is on the screen.
    Image Capture(XWindow window) const;
    // The same, or nothing where the window is not there yet: xwd finds it unmapped (as
    // while a window manager reparents it or Wine replaces it) or gone.
    std::optional<Image> CaptureIfThere(XWindow window) const;
    // Every window from the root down with its caption, place, size, depth and state, one
    // a line; windows that are not mapped are counted, unless captioned.
    std::string WindowTree() const;

    // Input as a user makes it, through the XTEST extension.
    void MoveMouse(XWindow window, int x, int y) const;
    void Click(unsigned button) const;
    void PressKey(const char* keysym) const;
    // count events at once, as fast as the server takes them: mouse motion over the
    // window with keys, clicks and wheel turns in between.
    void Storm(XWindow window, int count) const;
    // Maps a window over the given one, then takes it away again.
    void CoverAndUncover(XWindow window) const;
    // What a window manager sends when the user clicks the close button.
    void RequestClose(XWindow window) const;
    // The viewable top-level windows a user can see: Wine keeps 1x1 helper windows of its
    // own mapped as well.
    std::vector<XWindow> SeenWindows() const;
    // The class half of WM_CLASS, which desktops match with a desktop entry's StartupWMClass.
    std::string WindowClass(XWindow window) const;

private:
    std::unique_ptr<XServer> host;
    Process process;
    std::string name;
    _XDisplay* display = nullptr;
    std::unique_ptr<Evidence> evidence;
    // The folder of the cookie files, where the server wants cookies.
    std::unique_ptr<TempFolder> cookies;
};
