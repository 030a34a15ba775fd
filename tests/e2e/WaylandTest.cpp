#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "ChildProcess.h"
#include "Desktop.h"
#include "SanitizerOptions.h"
#include "ScenePicture.h"
#include "sdl/CSDL.h"
#include "sdl/platform/WaylandGuard.h"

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

// The wrapper that a failure line names.
std::string CallNamedIn(const std::string& output)
{
    const std::string start = "Error in ";
    const auto colon = output.find(" : ");
    return output.compare(0, start.size(), start) == 0 && colon != std::string::npos
               ? output.substr(start.size(), colon - start.size())
               : "no call";
}

// The wrapper the program was in when it ended, from its last SDL call: one that never
// returned (the loss met inside SDL), or one that returned the failure its wrapper found.
std::string CallUnderWayAtExit(const Program& program)
{
    const std::vector<std::string> calls = program.SdlCalls("");
    if (calls.empty()) {
        return "no call";
    }
    std::string last = calls.back();
    const std::string exitIn = "exit in ";
    if (last.compare(0, exitIn.size(), exitIn) == 0) {
        last = last.substr(exitIn.size());
    }
    return "CSDL::" + last.substr(4, last.find('(') - 4);
}

Launch OnCompositor(const Compositor& compositor)
{
    Launch launch;
    launch.env = compositor.clientEnvironment;
    for (const std::string& entry : SanitizerEnvironment(true)) {
        launch.env.push_back(entry);
    }
    return launch;
}

// The program on native Wayland: a compositor nested in a private Xvfb with room for its
// window at the given scale, each of Compositors() in turn. Unless a test offers the X
// server too, the program is started with no DISPLAY, so that SDL can take only its
// wayland driver. The tests know the compositor only by its description.
class WaylandDesktop {
protected:
    WaylandDesktop(const CompositorKind& kind, int scale)
        : server(kind.width * scale + 100, kind.height * scale + 100),
          running(kind.start(server, scale)), compositor(running->Described())
    {
        // Out of the picture's way. Leaving the output's window and coming back makes the
        // compositor take note.
        server.MoveMouse(server.Root(), compositor.width * scale + 50,
                         compositor.height * scale + 30);
        server.MoveMouse(server.Root(), compositor.parkX * scale, compositor.parkY * scale);
    }

    Launch OnIt() const { return OnCompositor(compositor); }

    // Closes the window as the compositor's user does: its own command, or its close
    // button, which sits at the right end of the title bar above the picture at (x, y).
    // Where there is neither (a kiosk), the session's end: SIGTERM.
    void CloseThroughTheCompositor(const Program& program, int x, int y) const
    {
        if (!compositor.closeCommand.empty()) {
            RunCommand({"sh", "-c", compositor.closeCommand});
            return;
        }
        if (compositor.titleBar == 0) {
            kill(program.Pid(), SIGTERM);
            return;
        }
        server.MoveMouse(server.Root(), x + (640 - compositor.closeFromRight) * compositor.scale,
                         y - compositor.closeFromBottom * compositor.scale);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.Click(1);
    }

    // The picture, as the output's device pixels show it, in the output.
    Seen WaitForPictureOnIt(Program& program)
    {
        return WaitForPicture(server, program, Where::Output,
                              {640 * compositor.scale, 480 * compositor.scale});
    }

    XServer server;
    std::unique_ptr<NestedCompositor> running;
    const Compositor compositor;
};

class Wayland : public WaylandDesktop, public ::testing::TestWithParam<CompositorKind> {
protected:
    Wayland() : WaylandDesktop(GetParam(), 1) {}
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

const Output kOutputs[] = {
    {"Scale1", 1, false},
    {"Scale1WithX", 1, true},
    {"Scale2WithX", 2, true},
};

class WaylandOutput : public WaylandDesktop,
                      public ::testing::TestWithParam<std::tuple<CompositorKind, Output>> {
protected:
    WaylandOutput() : WaylandDesktop(std::get<0>(GetParam()), std::get<1>(GetParam()).scale) {}
};

// At scale 2 every pixel of the frame is an exact 2x2 block of the output's device pixels:
// the whole 1280x960 of them is found as the enlarged picture.
TEST_P(WaylandOutput, ThePictureAppearsAndTheDesktopsCloseEndsTheProgram)
{
    const Output& output = std::get<1>(GetParam());
    if (output.withX && !compositor.notSanitizedBesideX.empty() &&
        !SanitizerEnvironment().empty()) {
        GTEST_SKIP() << compositor.notSanitizedBesideX;
    }
    const auto start = Clock::now();
    Program program(output.withX ? &server : nullptr, OnIt());
    const Seen seen = WaitForPictureOnIt(program);
    const int x = seen.x;
    const int y = seen.y;
    const int scale = compositor.scale;
    std::cout << "start to picture at scale " << output.scale << ": " << SecondsSince(start)
              << " s, at (" << x << ", " << y << ")\n";
    // Only the output's own window on the X server: the program did not take SDL's x11
    // driver.
    EXPECT_EQ(server.ViewableWindows().size(), 1U);

    // The title bar, drawn above the picture where the compositor has one: neither missing
    // nor blank.
    const int bar = compositor.titleBar * scale;
    if (bar > 0) {
        ASSERT_GE(y, bar);
        const Image titleBar = seen.capture.Crop(x, y - bar, 640 * scale, bar);
        const std::set<std::uint32_t> colours(titleBar.words.begin(), titleBar.words.end());
        EXPECT_GT(colours.size(), 2U) << "a title bar of one flat colour";
        const auto black = std::count(titleBar.words.begin(), titleBar.words.end(), 0xFF000000U);
        EXPECT_LT(black, 640 * bar * scale / 2) << "a black title bar";
    }

    // Mouse positions come in the window's points, whatever the scale. The first move only
    // enters the window, which SDL reports as no motion.
    server.MoveMouse(server.Root(), x + 90 * scale, y + 40 * scale);
    server.MoveMouse(server.Root(), x + 100 * scale, y + 50 * scale);
    std::string motion;
    program.WaitUntil("motion at (100, 50)", 5, [&] {
        for (const std::string& call : program.SdlCalls("SDL_PollEvent")) {
            if (call.find("type 0x400") != std::string::npos) {
                motion = call.substr(call.rfind(" at ") + 1);
            }
        }
        return motion == "at (100, 50)";
    });
    EXPECT_EQ(motion, "at (100, 50)") << "the last mouse motion";

    CloseThroughTheCompositor(program, x, y);
    const auto close = Clock::now();
    EXPECT_EQ(program.WaitForExit(2.0), 0);
    std::cout << "close to exit: " << SecondsSince(close) << " s\n";
    EXPECT_EQ(program.Output(), "");
}

// Each output on each compositor, a scaled one where the compositor can scale.
std::vector<std::tuple<CompositorKind, Output>> OutputsOfEach()
{
    std::vector<std::tuple<CompositorKind, Output>> outputs;
    for (const CompositorKind& kind : Compositors()) {
        for (const Output& output : kOutputs) {
            if (output.scale == 1 || kind.scales) {
                outputs.emplace_back(kind, output);
            }
        }
    }
    return outputs;
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandOutput, ::testing::ValuesIn(OutputsOfEach()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// The window's size is fixed: a compositor that offers to maximize it (KWin, asked by a
// script) refuses, and the picture stays as it was, where it was.
TEST_P(Wayland, AMaximizeLeavesThePictureAsItIs)
{
    if (compositor.maximizeCommand.empty()) {
        GTEST_SKIP() << compositor.name << " offers no maximize";
    }
    Program program(nullptr, OnIt());
    const Seen before = WaitForPictureOnIt(program);
    RunCommand({"sh", "-c", compositor.maximizeCommand});
    // A maximize takes a few milliseconds of the compositor's and the program's.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Seen after = WaitForPictureOnIt(program);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    CloseThroughTheCompositor(program, after.x, after.y);
    EXPECT_EQ(program.WaitForExit(2.0), 0);
}

// Named in the environment, X11 is what the user gets, through XWayland on a desktop: a
// window of the X server beside weston's.
TEST_P(Wayland, SdlVideodriverX11InTheEnvironmentStillTakesTheXServer)
{
    Launch launch = OnIt();
    launch.env.emplace_back("SDL_VIDEODRIVER=x11");
    Program program(&server, launch);
    const XWindow window = WaitForPicture(server, program, Where::Captioned).window;
    EXPECT_EQ(server.ViewableWindows().size(), 2U);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "wayland-x11"));
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
}

TEST_P(Wayland, SigtermEndsItWithStatusZero)
{
    Program program(nullptr, OnIt());
    WaitForPictureOnIt(program);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    // The close let the compositor go, once.
    EXPECT_EQ(program.SdlCalls("wl_display_disconnect").size(), 1U);
}

// SDL 2.26 alone turns this into a quit event: exit 0, as if the user had closed the window.
TEST_P(Wayland, ACompositorThatDiesWhileTheProgramWaitsIsAFailure)
{
    Program program(nullptr, OnIt());
    WaitForPictureOnIt(program);
    running->Kill();
    const auto killed = Clock::now();
    EXPECT_EQ(program.WaitForExit(5.0), 1);
    std::cout << "kill to exit: " << SecondsSince(killed) << " s\n";
    const std::string output = program.Output();
    EXPECT_TRUE(SaysTheCompositorIsGone(output)) << output;
    EXPECT_EQ(CallNamedIn(output), CallUnderWayAtExit(program)) << output;
}

// SDL also meets the loss on paths that pass no guard: its presents read the connection on a
// queue of their own. A checked call that fails after that must still say the compositor is
// gone, not give SDL's text of the moment.
TEST_P(Wayland, ACallThatFailsOnceSdlHasMetTheLossSaysTheCompositorIsGone)
{
    const ChildResult child = RunInChild([this] {
        unsetenv("DISPLAY");
        for (const std::string& entry : compositor.clientEnvironment) {
            const auto equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        SDL_Window* window =
            g_sdl.CreateWindow("Quorvath", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                               480, SDL_WINDOW_SHOWN);
        SDL_Renderer* renderer = g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        g_sdl.RenderPresent(renderer);
        // The child kills weston itself, then presents until SDL has met the loss.
        running->Kill();
        for (int i = 0; i < 500 && !ExplainALostWaylandCompositor(); ++i) {
            g_sdl.RenderPresent(renderer);
            SDL_Delay(10);
        }
        // Fails in SDL's own check, which says "Window is too large."
        g_sdl.CreateWindow("too large", 0, 0, 1 << 20, 16, SDL_WINDOW_HIDDEN);
    });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_TRUE(SaysTheCompositorIsGone(child.out)) << child.out;
    EXPECT_EQ(CallNamedIn(child.out), "CSDL::CreateWindow") << child.out;
}

INSTANTIATE_TEST_SUITE_P(Compositors, Wayland, ::testing::ValuesIn(Compositors()),
                         [](const auto& info) { return std::string(info.param.name); });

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
        westons.push_back(std::make_unique<Weston>(server, 1, Weston::Kind::Lean));
    }
    // One wait for all their shells.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int i = 0; i < kRuns; ++i) {
        const int ms = i * kStepMs;
        SCOPED_TRACE("killed " + std::to_string(ms) + " ms after the start");
        Program program(nullptr, OnCompositor(westons[i]->Described()));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        westons[i]->Kill();
        const auto killed = Clock::now();
        const int status = program.WaitForExit(5.0);
        const double seconds = SecondsSince(killed);
        const std::string output = status == -1 && program.Running() ? "" : program.Output();
        std::cout << ms << " ms: status " << status << " after " << seconds << " s: " << output;
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(SaysTheCompositorIsGone(output)) << output;
        EXPECT_EQ(CallNamedIn(output), CallUnderWayAtExit(program)) << output;
    }
}

} // namespace
