#pragma once

#include <string>

#include "Spawn.h"
#include "XServer.h"

// A window manager on the server for the test alone (openbox or twm, say), started with a
// home of its own and stopped by its PID. Returns once it manages the screen.
class WindowManager {
public:
    WindowManager(const XServer& server, const std::string& program);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    Process process;
    std::string home;
};
