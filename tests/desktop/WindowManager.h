#pragma once

#include <memory>
#include <string>

#include "Failure.h"
#include "Spawn.h"
#include "TempFolder.h"
#include "XServer.h"

// A window manager on the server for the test alone, started by its name (openbox, twm,
// xfwm4, i3, mutter, kwin_x11) as its desktop starts it, with a home of its own, and
// stopped with everything it started. Returns once it manages the screen. What it writes
// goes to a log, which a failure shows.
class WindowManager {
public:
    WindowManager(const XServer& server, const std::string& name);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Closes the window as its user does: a click on the close button of its frame, or
    // where the manager draws none, the manager's own command. A manager the tests know no
    // such way of gets the message its close would send.
    void Close(XWindow window) const;

private:
    const XServer& server;
    std::string name;
    TempFolder home{"wm"};
    Process process;
    std::unique_ptr<Evidence> evidence;
};
