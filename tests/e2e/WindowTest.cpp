#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "ScenePicture.h"

namespace {

// Everything a user can do to the window short of closing it.
void Fidget(const XServer& server, XWindow window)
{
    for (int i = 0; i < 20; ++i) {
        server.MoveMouse(window, 17 * i, 11 * i);
    }
    server.MoveMouse(window, 320, 240);
    for (unsigned button : {1U, 2U, 3U, 4U, 5U}) {
        server.Click(button);
    }
    for (const char* key : {"a", "Escape", "Return", "space", "F4", "q"}) {
        server.PressKey(key);
    }
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The program's polls and presents as letters: W a window event, E any other event, 0 the
// first of a run of empty polls, and U, C, P an upload, a copy and a present.
std::string Trace(const Program& program)
{
    std::string trace;
    for (const std::string& call : program.SdlCalls("SDL_")) {
        if (StartsWith(call, "SDL_PollEvent(")) {
            const bool empty = call.size() >= 4 && call.compare(call.size() - 4, 4, " = 0") == 0;
            const bool window = call.find("type 0x200") != std::string::npos;
            trace += empty ? '0' : window ? 'W' : 'E';
        } else if (StartsWith(call, "SDL_UpdateTexture(")) {
            trace += 'U';
        } else if (StartsWith(call, "SDL_RenderCopy(")) {
            trace += 'C';
        } else if (StartsWith(call, "SDL_RenderPresent(")) {
            trace += 'P';
        }
    }
    return trace;
}

// The picture is shown once before the wait, then again right at the first empty poll
// after each burst of window events, and at no other time. Returns how many times.
int ExpectPresentsOnlyAfterWindowEvents(const Program& program)
{
    const std::string trace = Trace(program);
    std::string expected = "UCP";
    bool stale = false;
    for (const char poll : trace.substr(std::min<std::size_t>(3, trace.size()))) {
        if (poll != 'W' && poll != 'E' && poll != '0') {
            continue;
        }
        expected += poll;
        stale = stale || poll == 'W';
        if (poll == '0' && stale) {
            expected += "UCP";
            stale = false;
        }
    }
    const auto differ = std::mismatch(trace.begin(), trace.end(), expected.begin(), expected.end());
    const auto at = std::size_t(differ.first - trace.begin());
    EXPECT_EQ(trace, expected) << "first difference at " << at << ": ..."
                               << trace.substr(at < 20 ? 0 : at - 20, 40);
    return int(std::count(trace.begin(), trace.end(), 'P'));
}

// The end of a whole run as SDL saw it: the quit event taken, then the texture, the renderer
// and the window that the start created released, and SDL shut down, with nothing after.
void ExpectTheRunEndsReleasingEverything(const Program& program)
{
    const std::vector<std::string> calls = program.SdlCalls("");
    const auto created = [&](const char* call) {
        for (const std::string& line : calls) {
            if (StartsWith(line, call)) {
                return line.substr(line.rfind(" = ") + 3);
            }
        }
        return std::string("none");
    };
    ASSERT_GE(calls.size(), 5U);
    const std::string& quit = calls[calls.size() - 5];
    EXPECT_TRUE(StartsWith(quit, "SDL_PollEvent(") &&
                quit.compare(quit.size() - 16, 16, " = 1, type 0x100") == 0)
        << quit;
    const std::vector<std::string> end(calls.end() - 4, calls.end());
    EXPECT_EQ(end, (std::vector<std::string>{
                       "SDL_DestroyTexture(" + created("SDL_CreateTexture(") + ")",
                       "SDL_DestroyRenderer(" + created("SDL_CreateRenderer(") + ")",
                       "SDL_DestroyWindow(" + created("SDL_CreateWindow(") + ")", "SDL_Quit()"}));
}

// The tests start the Linux program: this build's, or a cross build's under its emulator.
class Window : public ::testing::Test {
protected:
    void SetUp() override { SkipWithoutTheProgram(); }
};

TEST_F(Window, OneWindowCaptionedQuorvathShowsThePictureUntilTheWindowManagerClosesIt)
{
    XServer server;
    Program program(&server);
    const XWindow window = WaitForPicture(server, program).window;
    EXPECT_EQ(server.ViewableWindows().size(), 1U);
    EXPECT_EQ(server.Caption(window), "Quorvath");
    int width = 0;
    int height = 0;
    server.Size(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "window"));

    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    // Once before the wait, and once after the burst of events that maps the window.
    EXPECT_EQ(ExpectPresentsOnlyAfterWindowEvents(program), 2);
    ExpectTheRunEndsReleasingEverything(program);
}

TEST_F(Window, InputChangesNothingAndAnUncoveredWindowGetsItsPictureBack)
{
    XServer server;
    Program program(&server);
    const XWindow window = WaitForPicture(server, program).window;
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "before-input"));
    Fidget(server, window);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "after-input"));
    // The pointer leaves first, so that the cover brings no leave and enter events of its own.
    server.MoveMouse(window, 700, 500);
    program.WaitUntilIdle();
    const int before = ExpectPresentsOnlyAfterWindowEvents(program);
    // Xvfb keeps no copy of a covered window, so only a new present brings the picture back.
    server.CoverAndUncover(window);
    program.WaitUntilIdle();
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "uncovered"));
    EXPECT_EQ(ExpectPresentsOnlyAfterWindowEvents(program), before + 1);
    EXPECT_TRUE(program.Running());

    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
}

// Tens of thousands of events ahead of the close: the picture stays, and the close still
// ends the program once the events ahead of it are taken.
TEST_F(Window, AStormOfInputChangesNothingAndACloseBehindItStillEndsTheProgram)
{
    XServer server;
    Program program(&server);
    const XWindow window = WaitForPicture(server, program).window;
    server.Storm(window, 20000);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "after-storm"));
    EXPECT_TRUE(program.Running());
    server.Storm(window, 20000);
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(30.0), 0);
    EXPECT_EQ(program.Output(), "");
    ExpectPresentsOnlyAfterWindowEvents(program);
    std::cout << "events polled: " << program.SdlCalls("SDL_PollEvent").size() << "\n";
}

TEST_F(Window, SigtermEndsItWithStatusZero)
{
    XServer server;
    Program program(&server);
    WaitForPicture(server, program);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    ExpectTheRunEndsReleasingEverything(program);
}

TEST_F(Window, JunkArgumentsChangeNothing)
{
    XServer server;
    Launch junk;
    junk.args = {"--help", "-x", "", "640", "--width=1", "\xff\xfe", "-- ;rm -rf /"};
    Program program(&server, junk);
    const XWindow window = WaitForPicture(server, program).window;
    EXPECT_EQ(server.Caption(window), "Quorvath");
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "junk-arguments"));
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    ExpectPresentsOnlyAfterWindowEvents(program);
}

// Screens unlike the test's usual one, and the window managers of the desktops people
// use, each closing the window its own way. On a screen smaller than the window SDL alone
// centres the window, and the scene in its top-left corner lands off the screen. At depth
// 16 SDL alone takes a DirectColor visual whose colormap, once a window manager installs
// it, shows every zero red or blue as 8.
struct Screen {
    const char* name;
    int width;
    int height;
    int depth;
    const char* windowManager;
};

void PrintTo(const Screen& screen, std::ostream* os)
{
    *os << screen.name;
}

const Screen kScreens[] = {
    {"Small", 320, 240, 24, nullptr},
    {"SmallUnderOpenbox", 320, 240, 24, "openbox"},
    {"SmallUnderTwm", 320, 240, 24, "twm"},
    {"Depth16UnderOpenbox", 1024, 768, 16, "openbox"},
    {"Depth16UnderTwm", 1024, 768, 16, "twm"},
    {"Xfwm4", 1024, 768, 24, "xfwm4"},
    {"I3", 1024, 768, 24, "i3"},
    {"MutterX11", 1024, 768, 24, "mutter"},
    {"KwinX11", 1024, 768, 24, "kwin_x11"},
};

class OnScreen : public ::testing::TestWithParam<Screen> {};

TEST_P(OnScreen, TheWholeSceneIsOnTheScreenInItsOwnColours)
{
    const Screen& screen = GetParam();
    XServer server(screen.width, screen.height, screen.depth);
    std::unique_ptr<WindowManager> manager;
    if (screen.windowManager != nullptr) {
        manager = std::make_unique<WindowManager>(server, screen.windowManager);
    }
    Program program(&server);
    // A window manager keeps windows of its own on the screen.
    const XWindow window = WaitForWindow(server, program, Where::Captioned);
    int x = -1;
    int y = -1;
    server.Position(window, &x, &y);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    // twm installs the colormap of the window under the pointer, openbox that of the
    // focused window.
    server.MoveMouse(window, 100, 100);
    // xwd takes the part of the window that is on the screen, all of the scene's pixels
    // (the top-left 61x91) included where the corner is on it.
    const Seen seen = WaitForPicture(server, program, Where::Captioned);
    const Image& shown = seen.capture;
    const Image expected = ScenePicture().Crop(0, 0, shown.width, shown.height);
    EXPECT_GE(shown.width, 61);
    EXPECT_GE(shown.height, 91);
    EXPECT_TRUE(SameImage(shown, expected, screen.name));

    if (manager != nullptr) {
        manager->Close(seen.window);
    } else {
        server.RequestClose(seen.window);
    }
    EXPECT_EQ(program.WaitForExit(5.0), 0);
    EXPECT_EQ(program.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, OnScreen, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// What the program's own start does, in raw SDL calls: SDL's error text at the first failure
// is what the program must print.
void StartLikeTheProgram()
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        return;
    }
    SDL_Window* window =
        SDL_CreateWindow("Quorvath", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr) {
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
}

// Start-up where SDL cannot give the program what it needs. The error text is SDL's own,
// unless the program has its own words for the case.
struct HostileStart {
    const char* name;
    std::vector<std::string> env;
    const char* failing;
    const char* text = nullptr;
};

void PrintTo(const HostileStart& start, std::ostream* os)
{
    *os << start.name;
}

const HostileStart kHostileStarts[] = {
    {"NoVideoDriver", {"SDL_VIDEODRIVER=bogus"}, "CSDL::Init"},
    {"NoSuchDisplay", {"SDL_VIDEODRIVER=x11", "DISPLAY=:65000"}, "CSDL::Init"},
    {"NoAcceleratedRenderer", {"SDL_VIDEODRIVER=dummy"}, "CSDL::CreateRenderer"},
    // No driver named: SDL would fall back to drawing into memory, where no one sees it.
    {"NoDisplayAtAll", {"XDG_RUNTIME_DIR=/nonexistent"}, "CSDL::Init", "No available video device"},
    {"DisplayWithNoServer",
     {"DISPLAY=:65000", "XDG_RUNTIME_DIR=/nonexistent"},
     "CSDL::Init",
     "No available video device"},
    // Both named, neither there: the compositor named and why it did not answer, not
    // the words of a list of drivers.
    {"WaylandAndXWithNoServer",
     {"DISPLAY=:65000", "WAYLAND_DISPLAY=quorvath-none", "XDG_RUNTIME_DIR=/nonexistent"},
     "CSDL::Init",
     "No Wayland compositor answers on quorvath-none (No such file or directory)"},
};

class Startup : public ::testing::TestWithParam<HostileStart> {
protected:
    void SetUp() override { SkipWithoutTheProgram(); }
};

TEST_P(Startup, PrintsTheFailureLineAndExitsWithOne)
{
    const HostileStart& start = GetParam();
    const std::string error = start.text != nullptr ? start.text : SdlErrorOf([&start] {
        for (const std::string& entry : start.env) {
            const auto equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        StartLikeTheProgram();
    });
    ASSERT_FALSE(error.empty());
    Launch launch;
    launch.env = start.env;
    Program program(nullptr, launch);
    EXPECT_EQ(program.WaitForExit(1.0), 1);
    EXPECT_EQ(program.Output(), std::string("Error in ") + start.failing + " : " + error + "\n");
}

// Asked for by name, the offscreen driver is what the caller wants: the program runs on it
// (unseen) until it is told to stop.
TEST(Startup, TheOffscreenDriverAskedForByNameRunsUntilSigterm)
{
    Launch launch;
    launch.env = {"SDL_VIDEODRIVER=offscreen"};
    Program program(nullptr, launch);
    program.WaitUntil("present", 10, [&] { return program.Presented(); });
    ASSERT_FALSE(program.SdlCalls("SDL_RenderPresent").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Running());
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    ExpectPresentsOnlyAfterWindowEvents(program);
}

// Where the failure line cannot be written, the status still says what happened.
TEST_P(Startup, ExitsWithOneWhenStdoutIsClosedOrFull)
{
    for (const Launch::Stdout out : {Launch::Stdout::Closed, Launch::Stdout::Full}) {
        Launch launch;
        launch.env = GetParam().env;
        launch.out = out;
        Program program(nullptr, launch);
        EXPECT_EQ(program.WaitForExit(10.0), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Startup, ::testing::ValuesIn(kHostileStarts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
