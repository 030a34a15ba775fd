#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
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

// What a program that lost its compositor, or never reached it, must print: the one
// failure line of the call that met the loss, saying so, with the system's reason.
bool SaysTheCompositorIsGone(const std::string& output)
{
    const std::string start = "Error in CSDL::";
    const auto colon = output.find(" : ");
    if (output.compare(0, start.size(), start) != 0 || colon == std::string::npos ||
        output.find('\n') != output.size() - 1 ||
        output.compare(output.size() - 2, 2, ")\n") != 0) {
        return false;
    }
    const std::string text = output.substr(colon + 3);
    return text.rfind("Lost the connection to the Wayland compositor (", 0) == 0 ||
           text.rfind("No Wayland compositor answers on ", 0) == 0;
}

Launch OnCompositor(const Weston& weston)
{
    Launch launch;
    launch.env = weston.ClientEnvironment();
    for (const std::string& entry : SanitizerEnvironment(true)) {
        launch.env.push_back(entry);
    }
    return launch;
}

// The program on native Wayland: weston nested in a private Xvfb, and the program started
// with no DISPLAY, so that SDL can take only its wayland driver.
class Wayland : public ::testing::Test {
protected:
    Wayland() : weston(server)
    {
        // Weston draws its pointer into its output: park it on the panel, out of the
        // picture's way. Leaving weston's window and coming back makes weston take note.
        server.MoveMouse(server.Root(), Weston::kWidth + 50, Weston::kHeight + 30);
        server.MoveMouse(server.Root(), Weston::kWidth - 20, 15);
    }

    Launch OnWeston() const { return OnCompositor(weston); }

    // Looks for the picture in weston's output until it is there; sets its top-left corner.
    bool WaitForPicture(Program& program, double seconds, int* x, int* y)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        const Image picture = ScenePicture();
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

    XServer server;
    Weston weston;
    Image screen;
};

TEST_F(Wayland, ThePictureAppearsWithATitleBarWhoseCloseButtonEndsTheProgram)
{
    const auto start = Clock::now();
    Program program(nullptr, OnWeston());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WaitForPicture(program, 20, &x, &y)) << "saved wayland-screen.ppm";
    std::cout << "start to picture: " << SecondsSince(start) << " s, at (" << x << ", " << y
              << ")\n";
    // Only weston's own window on the X server: the program did not take SDL's x11 driver.
    EXPECT_EQ(server.ViewableWindows().size(), 1U);

    // The title bar, drawn by libdecor above the picture: neither missing nor blank.
    ASSERT_GE(y, 24);
    const Image titleBar = screen.Crop(x, y - 24, 640, 24);
    const std::set<std::uint32_t> colours(titleBar.words.begin(), titleBar.words.end());
    EXPECT_GT(colours.size(), 2U) << "a title bar of one flat colour";
    const auto black = std::count(titleBar.words.begin(), titleBar.words.end(), 0xFF000000U);
    EXPECT_LT(black, 640 * 24 / 2) << "a black title bar";

    // Its close button sits at the right end of the bar.
    server.MoveMouse(server.Root(), x + 640 - 12, y - 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto click = Clock::now();
    server.Click(1);
    EXPECT_EQ(program.WaitForExit(2.0), 0);
    std::cout << "close to exit: " << SecondsSince(click) << " s\n";
    EXPECT_EQ(program.Output(), "");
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

// SDL 2.26 alone turns this into a quit event: exit 0, as if the user had closed the window.
TEST_F(Wayland, ACompositorThatDiesWhileTheProgramWaitsIsAFailure)
{
    Program program(nullptr, OnWeston());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WaitForPicture(program, 20, &x, &y)) << "saved wayland-screen.ppm";
    weston.Kill();
    const auto killed = Clock::now();
    EXPECT_EQ(program.WaitForExit(5.0), 1);
    std::cout << "kill to exit: " << SecondsSince(killed) << " s\n";
    const std::string output = program.Output();
    EXPECT_TRUE(SaysTheCompositorIsGone(output)) << output;
}

// The compositor killed at 16 moments of the program's start, each on a weston of its own
// (lean: 16 westons that draw with GL cost 20 s of CPU to start):
// SDL 2.26 alone crashes in SDL_Init, spins for ever in SDL_CreateWindow or exits with 0.
// Every run must fail soundly and at once, whichever call meets the loss.
TEST(WaylandStart, ACompositorKilledAtAnyMomentOfTheStartIsAFailure)
{
    constexpr int kRuns = 16;
    constexpr int kStepMs = 10;
    XServer server;
    std::vector<std::unique_ptr<Weston>> westons;
    westons.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        westons.push_back(std::make_unique<Weston>(server, Weston::Kind::Lean));
    }
    // One wait for all their shells.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int i = 0; i < kRuns; ++i) {
        const int ms = i * kStepMs;
        SCOPED_TRACE("killed " + std::to_string(ms) + " ms after the start");
        Program program(nullptr, OnCompositor(*westons[i]));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        westons[i]->Kill();
        const auto killed = Clock::now();
        const int status = program.WaitForExit(5.0);
        const double seconds = SecondsSince(killed);
        const std::string output = status == -1 && program.Running() ? "" : program.Output();
        std::cout << ms << " ms: status " << status << " after " << seconds << " s: " << output;
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(SaysTheCompositorIsGone(output)) << output;
    }
}

} // namespace
