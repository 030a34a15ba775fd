#include "Weston.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "Failure.h"

namespace {

using Clock = std::chrono::steady_clock;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

Weston::Weston(const XServer& server, int scale, Kind kind)
{
    static int started = 0;
    char dir[] = "/tmp/quorvath-weston-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    runtimeDir = dir;
    socket = "quorvath-" + std::to_string(getpid()) + "-" + std::to_string(started++);
    const char* renderer = kind == Kind::Lean ? "--use-pixman" : "--idle-time=0";
    SpawnOptions options;
    options.env = {"DISPLAY=" + server.Name(), "XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY"};
    options.out = Stream::Null;
    options.err = Stream::Null;
    options.ownGroup = true;
    // --idle-time=0: the screen never blanks while a test looks at it.
    process = Spawn({"weston", "--backend=x11-backend.so", "--socket=" + socket,
                     "--width=" + std::to_string(kWidth), "--height=" + std::to_string(kHeight),
                     "--scale=" + std::to_string(scale), "--idle-time=0", renderer,
                     "--log=" + runtimeDir + "/weston.log"},
                    options);
    // The socket appears once weston listens; its panel and shell need a moment more.
    const std::string path = runtimeDir + "/" + socket;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (access(path.c_str(), F_OK) != 0) {
        if (!process.Running()) {
            Fail("weston ended before it listened: " + process.Ending());
        }
        if (Clock::now() > deadline) {
            Fail("weston did not listen on " + path);
        }
        Pause(20);
    }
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
    process.Stop(SIGTERM, 10);
    for (const std::string& name : {std::string("weston.log"), socket, socket + ".lock"}) {
        std::remove((runtimeDir + "/" + name).c_str());
    }
    rmdir(runtimeDir.c_str());
}

std::vector<std::string> Weston::ClientEnvironment() const
{
    return {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + runtimeDir};
}
