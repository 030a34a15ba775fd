/*
 * Starts mutter nested on the X server and on its own session bus, returning once its Wayland
 * socket, named after the test's process id, takes connections.
 */
#include "Mutter.h"

#include <unistd.h>

// The mode is in device pixels, so points are multiplied by scale: 900x700 at scale 2 gives
// 1800x1400, and the monitor scale of 2 brings it back to 900x700 points.
Mutter::Mutter(const XServer& server, int scale)
    : NestedCompositor("mutter", kOutputWidth, kOutputHeight, scale),
      socket("quorvath-mutter-" + std::to_string(getpid()))
{
    const std::string folder = runtimeDir.Path();
    // mutter's nested output takes its size and scale from MUTTER_DEBUG_DUMMY_*.
    running.emplace(
        "mutter",
        std::vector<std::string>{"mutter", "--nested", "--wayland", "--no-x11",
                                 "--wayland-display=" + socket},
        std::vector<std::string>{"DISPLAY=" + server.Name(), "XDG_RUNTIME_DIR=" + folder,
                                 "HOME=" + folder, bus.Environment(),
                                 "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width * scale) +
                                     "x" + std::to_string(height * scale),
                                 "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(scale),
                                 "WAYLAND_DISPLAY", "XDG_CONFIG_HOME"},
        folder, folder + "/" + socket);
}

Compositor Mutter::Described() const
{
    Compositor compositor = Describe("mutter", socket);
    compositor.titleBar = 24;
    compositor.closeFromRight = 12;
    compositor.closeFromBottom = 12;
    return compositor;
}
