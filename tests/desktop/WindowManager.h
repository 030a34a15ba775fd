#pragma once

#include <memory>
#include <string>

#include "Failure.h"
#include "Spawn.h"
#include "TempFolder.h"
#include "XServer.h"

// A window manager on the server for the test alone (openbox or twm, say), started with a
// home of its own and stopped by its PID. Returns once it manages the screen. What it
// writes goes to a log, which a failure shows.
class WindowManager {
public:
    WindowManager(const XServer& server, const std::string& program);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    TempFolder home{"wm"};
    Process process;
    std::unique_ptr<Evidence> evidence;
};
