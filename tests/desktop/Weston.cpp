#include "Weston.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "Failure.h"

namespace {

// How many westons the test has started before, which names each one's socket.
int Started()
{
    static int started = 0;
    return started++;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

Weston::Weston(const XServer& server, int scale, Kind kind)
    : scale(scale), socket("quorvath-" + std::to_string(getpid()) + "-" + std::to_string(Started()))
{
    const char* renderer = kind == Kind::Full ? "--idle-time=0" : "--use-pixman";
    const char* backend =
        kind == Kind::Headless ? "--backend=headless-backend.so" : "--backend=x11-backend.so";
    SpawnOptions options;
    options.env = {"DISPLAY=" + server.Name(), "XDG_RUNTIME_DIR=" + runtimeDir.Path(),
                   "WAYLAND_DISPLAY"};
    options.out = Stream::Null;
    options.err = Stream::Null;
    options.ownGroup = true;
    // --idle-time=0: the screen never blanks while a test looks at it.
    process = Spawn({"weston", backend, "--socket=" + socket, "--width=" + std::to_string(kWidth),
                     "--height=" + std::to_string(kHeight), "--scale=" + std::to_string(scale),
                     "--idle-time=0", renderer, "--log=" + runtimeDir.Path() + "/weston.log"},
                    options);
    evidence = LogEvidence("weston", process, runtimeDir.Path() + "/weston.log");
    // The socket appears once weston listens; its panel and shell need a moment more.
    WaitUntilListening("weston", process, runtimeDir.Path() + "/" + socket);
    if (kind == Kind::Full) {
        Pause(1500);
    }
}

void Weston::Kill()
{
    process.Stop(SIGKILL);
}

Weston::~Weston()
{
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

std::vector<std::string> Weston::ClientEnvironment() const
{
    return {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
}

Compositor Weston::Described() const
{
    Compositor compositor;
    compositor.name = "weston";
    compositor.clientEnvironment = ClientEnvironment();
    compositor.width = kWidth;
    compositor.height = kHeight;
    compositor.scale = scale;
    compositor.titleBar = 24;
    compositor.closeFromRight = 12;
    compositor.closeFromBottom = 12;
    compositor.parkX = kWidth - 20;
    compositor.parkY = 15;
    return compositor;
}
