#include "Sway.h"

#include <csignal>
#include <fstream>

// sway names its socket itself, the first free name from wayland-1 on: in a runtime folder
// of its own, wayland-1.
Sway::Sway(const XServer& server, int scale)
    : scale(scale), ipc(runtimeDir.Path() + "/ipc"), socket("wayland-1")
{
    const std::string config = runtimeDir.Path() + "/config";
    // The stock configuration, on an output of the test's size. Its XWayland would take
    // display numbers from the tests' own X servers.
    std::ofstream(config) << "include /etc/sway/config\n"
                          << "output * mode " << kWidth * scale << "x" << kHeight * scale
                          << " scale " << scale << "\n"
                          << "xwayland disable\n";
    SpawnOptions options;
    // SWAYSOCK names the socket of its IPC; WLR_RENDERER=pixman draws at a fraction of GL's
    // CPU.
    options.env = {"DISPLAY=" + server.Name(),  "XDG_RUNTIME_DIR=" + runtimeDir.Path(),
                   "HOME=" + runtimeDir.Path(), "SWAYSOCK=" + ipc,
                   "WLR_BACKENDS=x11",          "WLR_RENDERER=pixman",
                   "WAYLAND_DISPLAY",           "XDG_CONFIG_HOME"};
    const std::string log = runtimeDir.Path() + "/sway.log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    options.ownGroup = true;
    process =
        Spawn(AsSomeoneElseThanRoot({"sway", "--config", config}, runtimeDir.Path()), options);
    evidence = LogEvidence("sway", process, log);
    // Its Wayland socket comes before its IPC's, which answers once the output is up.
    WaitUntilListening("sway", process, ipc);
    RunCommand({"swaymsg", "-s", ipc, "-t", "get_outputs"});
}

void Sway::Kill()
{
    process.Stop(SIGKILL);
}

Sway::~Sway()
{
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

Compositor Sway::Described() const
{
    Compositor compositor;
    compositor.name = "sway";
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + socket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    compositor.width = kWidth;
    compositor.height = kHeight;
    compositor.scale = scale;
    compositor.titleBar = 22;
    compositor.parkX = kWidth - 20;
    compositor.parkY = kHeight - 20;
    compositor.closeCommand = "swaymsg -s " + ipc + " '[title=\"^Quorvath$\"] kill'";
    return compositor;
}
