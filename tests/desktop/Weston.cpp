#include "Weston.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// How many westons the test has started before, which names each one's socket.
int Started()
{
    // The count is per process; the PID in the socket's name keeps test processes that run side by
    // side apart.
    static int started = 0;
    return started++;
}

} // namespace

Weston::Weston(const XServer& server, int scale, Kind kind)
    : NestedCompositor("weston", kOutputWidth, kOutputHeight, scale),
      socket("quorvath-" + std::to_string(getpid()) + "-" + std::to_string(Started()))
{
    const char* renderer = kind == Kind::Full ? "--idle-time=0" : "--use-pixman";
    const char* backend =
        kind == Kind::Headless ? "--backend=headless-backend.so" : "--backend=x11-backend.so";
    const std::string folder = runtimeDir.Path();
    // --idle-time=0: the screen never blanks while a test looks at it. Without --log, weston
    // logs to stderr.
    running.emplace("weston",
                    std::vector<std::string>{
                        "weston", backend, "--socket=" + socket, "--width=" + std::to_string(width),
                        "--height=" + std::to_string(height), "--scale=" + std::to_string(scale),
                        "--idle-time=0", renderer},
                    std::vector<std::string>{"DISPLAY=" + server.Name(),
                                             "XDG_RUNTIME_DIR=" + folder, "WAYLAND_DISPLAY"},
                    folder, folder + "/" + socket);
    // Its panel and shell need a moment more.
    if (kind == Kind::Full) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
}

std::vector<std::string> Weston::ClientEnvironment() const
{
    return Described().clientEnvironment;
}

Compositor Weston::Described() const
{
    Compositor compositor = Describe("weston", socket);
    compositor.titleBar = 24;
    compositor.closeFromRight = 12;
    compositor.closeFromBottom = 12;
    compositor.parkY = 15;
    return compositor;
}
