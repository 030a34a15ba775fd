#include "WindowManager.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "Failure.h"

namespace {

constexpr int kLogLines = 40;
// openbox starts in a fraction of a second on an idle machine.
constexpr int kStartSeconds = 20;

} // namespace

WindowManager::WindowManager(const XServer& server, const std::string& program)
{
    SpawnOptions options;
    options.env = server.ClientEnvironment();
    options.env.insert(options.env.end(),
                       {"HOME=" + home.Path(), "XDG_CONFIG_HOME", "XDG_CACHE_HOME"});
    const std::string log = home.Path() + "/log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    process = Spawn({program}, options);
    evidence = std::make_unique<Evidence>(program + "'s log", [this, log, program] {
        const std::string ending = process.Running() ? "" : program + " " + process.Ending() + "\n";
        return ending + LastLines(log, kLogLines);
    });
    // Holding the root's SubstructureRedirect is not yet managing. openbox takes it before
    // it reads its events, and a window mapped in between can be left in openbox's own
    // queue of events, unread until another event comes: the window is never mapped, and
    // SDL waits for it without end. So a window manager manages the screen once it has
    // framed a window of the test's own, with the root's properties changed meanwhile for
    // one that waits for an event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    auto ready = [&](const std::function<bool()>& done, const std::string& what) {
        const std::string ended = program + " ended before it could " + what;
        const std::string late =
            program + " did not " + what + " in " + std::to_string(kStartSeconds) + " s";
        while (!done()) {
            if (!process.Running()) {
                Fail(ended);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                Fail(late);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    ready([&] { return server.Managed(); }, "manage the screen");
    const XWindow probe = server.MapProbe();
    ready(
        [&] {
            server.Nudge();
            return server.Framed(probe);
        },
        "frame a window");
    server.Destroy(probe);
}

WindowManager::~WindowManager()
{
    evidence.reset();
    // A window manager that does not end when asked is stopped, so that it cannot hold
    // the test past its time.
    process.Stop(SIGTERM, 2);
}
