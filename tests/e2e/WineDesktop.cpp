#include "WineDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "ScenePicture.h"

using Clock = std::chrono::steady_clock;

void WineDesktop::StartWine()
{
    prefix = std::make_unique<WinePrefix>(QUORVATH_WINE_PREFIX);
}

Launch WineDesktop::WineLaunch(const std::string& exe, std::vector<std::string> args) const
{
    Launch launch;
    launch.wrapper = {QUORVATH_WINE};
    launch.program = exe;
    launch.args = std::move(args);
    launch.env = prefix->Environment();
    return launch;
}

std::vector<XWindow> WineDesktop::SeenWindows() const
{
    std::vector<XWindow> seen;
    for (const XWindow window : server.ViewableWindows()) {
        int width = 0;
        int height = 0;
        server.Size(window, &width, &height);
        if (width > 1 || height > 1) {
            seen.push_back(window);
        }
    }
    return seen;
}

Image WineDesktop::CaptureIfThere(XWindow window) const
{
    try {
        return server.Capture(window);
    } catch (const std::runtime_error&) {
        return {};
    }
}

XWindow WineDesktop::WaitForPicture(Program& program, double seconds, int width, int height)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const Image picture = ScenePicture();
    while (program.Running() && Clock::now() < deadline) {
        const std::vector<XWindow> windows = SeenWindows();
        if (windows.size() == 1 && server.Caption(windows[0]) == "Quorvath" &&
            NearestEnlargement(CaptureIfThere(windows[0]), picture, width, height,
                               "windows-wait")) {
            return windows[0];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no picture from quorvath.exe";
    return 0;
}
