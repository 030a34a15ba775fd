#include "WindowManager.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Failure.h"

WindowManager::WindowManager(const XServer& server, const std::string& program)
{
    char dir[] = "/tmp/quorvath-wm-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    home = dir;
    SpawnOptions options;
    options.env = {"DISPLAY=" + server.Name(), "HOME=" + home, "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    options.out = Stream::Null;
    options.err = Stream::Null;
    process = Spawn({program}, options);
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
    // A window manager that does not end when asked is stopped, so that it cannot hold
    // the test past its time.
    process.Stop(SIGTERM, 2);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
