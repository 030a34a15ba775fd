#include "Cage.h"

#include <csignal>

namespace {

// cage names its socket itself, the first free name: in a runtime folder of its own,
// wayland-0.
const std::string kSocket = "wayland-0";

} // namespace

Cage::Cage(const XServer& server)
{
    SpawnOptions options;
    options.env = {"DISPLAY=" + server.Name(),  "XDG_RUNTIME_DIR=" + runtimeDir.Path(),
                   "HOME=" + runtimeDir.Path(), "WLR_BACKENDS=x11",
                   "WLR_RENDERER=pixman",       "WAYLAND_DISPLAY"};
    const std::string log = runtimeDir.Path() + "/cage.log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    options.ownGroup = true;
    // cage's session lasts as long as the application it starts, which here only keeps it
    // open; the program joins it as a client of its own.
    process = Spawn(AsSomeoneElseThanRoot({"cage", "--", "sleep", "infinity"}, runtimeDir.Path()),
                    options);
    evidence = LogEvidence("cage", process, log);
    WaitUntilListening("cage", process, runtimeDir.Path() + "/" + kSocket);
}

void Cage::Kill()
{
    process.Stop(SIGKILL);
}

Cage::~Cage()
{
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

Compositor Cage::Described() const
{
    Compositor compositor;
    compositor.name = "cage";
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + kSocket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    compositor.width = kWidth;
    compositor.height = kHeight;
    compositor.parkX = kWidth - 20;
    compositor.parkY = kHeight - 20;
    return compositor;
}
