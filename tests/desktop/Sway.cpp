#include "Sway.h"

#include <fstream>

#include "Spawn.h"

namespace {

// sway names its socket itself, the first free name from wayland-1 on: in a runtime folder
// of its own, wayland-1.
const std::string kSocket = "wayland-1";

} // namespace

Sway::Sway(const XServer& server, int scale)
    : NestedCompositor("sway", kWidth, kHeight, scale), ipc(runtimeDir.Path() + "/ipc")
{
    const std::string folder = runtimeDir.Path();
    const std::string config = folder + "/config";
    // The stock configuration, on an output of the test's size. Its XWayland would take
    // display numbers from the tests' own X servers.
    std::ofstream(config) << "include /etc/sway/config\n"
                          << "output * mode " << width * scale << "x" << height * scale << " scale "
                          << scale << "\n"
                          << "xwayland disable\n";
    // SWAYSOCK names the socket of its IPC; WLR_RENDERER=pixman draws at a fraction of GL's
    // CPU. The Wayland socket comes before the IPC's, which answers once the output is up.
    running.emplace(
        "sway", AsSomeoneElseThanRoot({"sway", "--config", config}, folder),
        std::vector<std::string>{"DISPLAY=" + server.Name(), "XDG_RUNTIME_DIR=" + folder,
                                 "HOME=" + folder, "SWAYSOCK=" + ipc, "WLR_BACKENDS=x11",
                                 "WLR_RENDERER=pixman", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME"},
        folder, ipc);
    RunCommand({"swaymsg", "-s", ipc, "-t", "get_outputs"});
}

Compositor Sway::Described() const
{
    Compositor compositor = Describe("sway", kSocket);
    compositor.titleBar = 22;
    compositor.closeCommand = "swaymsg -s " + ipc + " '[title=\"^Quorvath$\"] kill'";
    return compositor;
}
