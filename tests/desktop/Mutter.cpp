#include "Mutter.h"

#include <unistd.h>

#include <csignal>

Mutter::Mutter(const XServer& server, int scale)
    : scale(scale), socket("quorvath-mutter-" + std::to_string(getpid()))
{
    SpawnOptions options;
    // mutter's nested output takes its size and scale from these.
    options.env = {"DISPLAY=" + server.Name(),
                   "XDG_RUNTIME_DIR=" + runtimeDir.Path(),
                   "HOME=" + runtimeDir.Path(),
                   bus.Environment(),
                   "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(kWidth * scale) + "x" +
                       std::to_string(kHeight * scale),
                   "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(scale),
                   "WAYLAND_DISPLAY",
                   "XDG_CONFIG_HOME"};
    const std::string log = runtimeDir.Path() + "/mutter.log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    options.ownGroup = true;
    process = Spawn({"mutter", "--nested", "--wayland", "--no-x11", "--wayland-display=" + socket},
                    options);
    evidence = LogEvidence("mutter", process, log);
    WaitUntilListening("mutter", process, runtimeDir.Path() + "/" + socket);
}

void Mutter::Kill()
{
    process.Stop(SIGKILL);
}

Mutter::~Mutter()
{
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

Compositor Mutter::Described() const
{
    Compositor compositor;
    compositor.name = "mutter";
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + socket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    compositor.width = kWidth;
    compositor.height = kHeight;
    compositor.scale = scale;
    compositor.titleBar = 24;
    compositor.closeFromRight = 12;
    compositor.closeFromBottom = 12;
    compositor.parkX = kWidth - 20;
    compositor.parkY = kHeight - 20;
    return compositor;
}
