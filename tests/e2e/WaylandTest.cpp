#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "Desktop.h"
#include "SanitizerOptions.h"
#include "ScenePicture.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program on native Wayland: weston nested in a private Xvfb with room for weston's
// window at the given scale. Unless a test offers the X server too, the program is started
// with no DISPLAY, so that SDL can take only its wayland driver.
class Wayland : public ::testing::Test {
protected:
    explicit Wayland(int scale = 1)
        : scale(scale), server(Weston::kWidth * scale + 100, Weston::kHeight * scale + 100),
          weston(server, scale)
    {
        // Weston draws its pointer into its output: park it on the panel, out of the
        // picture's way. Leaving weston's window and coming back makes weston take note.
        server.MoveMouse(server.Root(), Weston::kWidth * scale + 50, Weston::kHeight * scale + 30);
        server.MoveMouse(server.Root(), (Weston::kWidth - 20) * scale, 15 * scale);
    }

    Launch OnWeston() const
    {
        Launch launch;
        launch.env = weston.ClientEnvironment();
        for (const std::string& entry : SanitizerEnvironment(true)) {
            launch.env.push_back(entry);
        }
        return launch;
    }

    // Looks for the picture, as the output's device pixels show it, in weston's output until
    // it is there; sets its top-left corner.
    bool WaitForPicture(Program& program, double seconds, int* x, int* y)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        const Image picture = Enlarged(ScenePicture(), 640 * scale, 480 * scale);
        while (program.Running()) {
            screen = server.Capture(server.Root());
            if (screen.Find(picture, x, y)) {
                return true;
            }
            if (Clock::now() > deadline) {
                screen.SavePpm("wayland-screen.ppm");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    const int scale;
    XServer server;
    Weston weston;
    Image screen;
};

struct Output {
    const char* name;
    int scale;
    // The test's X server offered as DISPLAY as well, as on a Wayland desktop with XWayland.
    bool withX;
};

void PrintTo(const Output& output, std::ostream* os)
{
    *os << output.name;
}

class WaylandOutput : public Wayland, public ::testing::WithParamInterface<Output> {
protected:
    WaylandOutput() : Wayland(GetParam().scale) {}
};

// At scale 2 every pixel of the frame is an exact 2x2 block of the output's device pixels:
// the whole 1280x960 of them is found as the enlarged picture.
TEST_P(WaylandOutput, ThePictureAppearsWithATitleBarWhoseCloseButtonEndsTheProgram)
{
    const Output& output = GetParam();
    const auto start = Clock::now();
    Program program(output.withX ? &server : nullptr, OnWeston());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WaitForPicture(program, 20, &x, &y)) << "saved wayland-screen.ppm";
    std::cout << "start to picture at scale " << output.scale << ": " << SecondsSince(start)
              << " s, at (" << x << ", " << y << ")\n";
    // Only weston's own window on the X server: the program did not take SDL's x11 driver.
    EXPECT_EQ(server.ViewableWindows().size(), 1U);

    // The title bar, drawn by libdecor above the picture: neither missing nor blank.
    const int bar = 24 * scale;
    ASSERT_GE(y, bar);
    const Image titleBar = screen.Crop(x, y - bar, 640 * scale, bar);
    const std::set<std::uint32_t> colours(titleBar.words.begin(), titleBar.words.end());
    EXPECT_GT(colours.size(), 2U) << "a title bar of one flat colour";
    const auto black = std::count(titleBar.words.begin(), titleBar.words.end(), 0xFF000000U);
    EXPECT_LT(black, 640 * bar * scale / 2) << "a black title bar";

    // Mouse positions come in the window's points, whatever the scale. The first move only
    // enters the window, which SDL reports as no motion.
    server.MoveMouse(server.Root(), x + 90 * scale, y + 40 * scale);
    server.MoveMouse(server.Root(), x + 100 * scale, y + 50 * scale);
    std::string motion;
    for (const auto moved = Clock::now(); SecondsSince(moved) < 5 && motion != "at (100, 50)";) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const std::string& call : program.SdlCalls("SDL_PollEvent")) {
            if (call.find("type 0x400") != std::string::npos) {
                motion = call.substr(call.rfind(" at ") + 1);
            }
        }
    }
    EXPECT_EQ(motion, "at (100, 50)") << "the last mouse motion";

    // Its close button sits at the right end of the bar.
    server.MoveMouse(server.Root(), x + (640 - 12) * scale, y - 12 * scale);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto click = Clock::now();
    server.Click(1);
    EXPECT_EQ(program.WaitForExit(2.0), 0);
    std::cout << "close to exit: " << SecondsSince(click) << " s\n";
    EXPECT_EQ(program.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandOutput,
                         ::testing::Values(Output{"Scale1", 1, false},
                                           Output{"Scale1WithX", 1, true},
                                           Output{"Scale2WithX", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Named in the environment, X11 is what the user gets, through XWayland on a desktop: a
// window of the X server beside weston's.
TEST_F(Wayland, SdlVideodriverX11InTheEnvironmentStillTakesTheXServer)
{
    Launch launch = OnWeston();
    launch.env.emplace_back("SDL_VIDEODRIVER=x11");
    Program program(&server, launch);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    XWindow window = 0;
    while (window == 0 && program.Running() && Clock::now() < deadline) {
        for (const XWindow w : server.ViewableWindows()) {
            if (server.Caption(w) == "Quorvath" && !program.SdlCalls("SDL_RenderPresent").empty()) {
                window = w;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(window, 0U) << "no window of the X server captioned Quorvath";
    EXPECT_EQ(server.ViewableWindows().size(), 2U);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "wayland-x11"));
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
}

TEST_F(Wayland, SigtermEndsItWithStatusZero)
{
    Program program(nullptr, OnWeston());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WaitForPicture(program, 20, &x, &y)) << "saved wayland-screen.ppm";
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
}

} // namespace
