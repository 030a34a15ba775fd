#include "WindowManager.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "Failure.h"

namespace {

constexpr int kLogLines = 40;

} // namespace

WindowManager::WindowManager(const XServer& server, const std::string& program)
{
    SpawnOptions options;
    options.env = {"DISPLAY=" + server.Name(), "HOME=" + home.Path(), "XDG_CONFIG_HOME",
                   "XDG_CACHE_HOME"};
    const std::string log = home.Path() + "/log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    process = Spawn({program}, options);
    evidence = std::make_unique<Evidence>(program + "'s log", [this, log, program] {
        const std::string ending = process.Running() ? "" : program + " " + process.Ending() + "\n";
        return ending + LastLines(log, kLogLines);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.Managed()) {
        if (!process.Running()) {
            Fail(program + " ended before it managed the screen");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Fail(program + " did not manage the screen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WindowManager::~WindowManager()
{
    evidence.reset();
    // A window manager that does not end when asked is stopped, so that it cannot hold
    // the test past its time.
    process.Stop(SIGTERM, 2);
}
