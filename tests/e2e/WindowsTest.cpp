#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ScenePicture.h"
#include "WindowsArchive.h"
#include "WineDesktop.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program from the archive a Windows user downloads, under Wine.
class Windows : public WindowsArchive, public WineDesktop {
protected:
    explicit Windows(int width = 1024, int height = 768) : WineDesktop(width, height) {}

    void SetUp() override
    {
        WindowsArchive::SetUp();
        if (!IsSkipped()) {
            StartWine();
        }
    }

    Launch UnderWine(std::vector<std::string> args = {}) const
    {
        return WineLaunch(Exe(), std::move(args));
    }
};

TEST_F(Windows, OneWindowShowsEveryPixelOfThePictureUntilTheWindowManagerClosesIt)
{
    Program program(&server, UnderWine());
    const auto start = Clock::now();
    const XWindow window = WaitForPicture(program, 60);
    ASSERT_NE(window, 0U);
    std::cout << "start to picture under Wine: "
              << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
    EXPECT_EQ(server.SeenWindows().size(), 1U);
    int width = 0;
    int height = 0;
    server.Size(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    server.MoveMouse(window, 100, 100);
    for (unsigned button : {1U, 3U, 4U, 5U}) {
        server.Click(button);
    }
    for (const char* key : {"a", "Escape", "Return", "space"}) {
        server.PressKey(key);
    }
    server.MoveMouse(window, 600, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "windows-after-input"));
    EXPECT_TRUE(program.Running());

    // Wine without a window manager takes a while to take a window down.
    const auto close = Clock::now();
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(15), 0);
    std::cout << "close to exit under Wine: "
              << std::chrono::duration<double>(Clock::now() - close).count() << " s\n";
    EXPECT_EQ(program.Output(), "");
}

// A desktop scaled by its DPI, as Windows sets it (LogPixels) for the user.
struct Desktop {
    const char* name;
    int dpi;
    // An entry for the program's environment, or none.
    const char* env;
    // The window's size in device pixels, which the picture fills by nearest neighbour.
    int width;
    int height;
};

void PrintTo(const Desktop& desktop, std::ostream* os)
{
    *os << desktop.name;
}

class WindowsDesktop : public Windows, public ::testing::WithParamInterface<Desktop> {
protected:
    // Room for the largest window.
    WindowsDesktop() : Windows(1600, 1200) {}
};

// At 192 dpi every pixel of the frame is an exact 2x2 block; at 144 a block of one or two
// device pixels a side, the nearest there is at one and a half. A user's own
// SDL_WINDOWS_DPI_SCALING=0 still wins: the window is then not scaled at all (real Windows
// would enlarge it as a blurred bitmap; Wine leaves it at its size in device pixels).
TEST_P(WindowsDesktop, ThePictureFillsTheWindowInWholeDevicePixelsAndTheCloseStillEndsIt)
{
    const Desktop& desktop = GetParam();
    Launch reg = UnderWine({"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                            "REG_DWORD", "/d", std::to_string(desktop.dpi), "/f"});
    reg.program = "reg";
    Program setting(&server, reg);
    ASSERT_EQ(setting.WaitForExit(60), 0) << setting.Output();

    Launch launch = UnderWine();
    if (desktop.env != nullptr) {
        launch.env.emplace_back(desktop.env);
    }
    Program program(&server, launch);
    const XWindow window = WaitForPicture(program, 60, desktop.width, desktop.height);
    ASSERT_NE(window, 0U);
    int width = 0;
    int height = 0;
    server.Size(window, &width, &height);
    EXPECT_EQ(width, desktop.width);
    EXPECT_EQ(height, desktop.height);
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(15), 0);
    EXPECT_EQ(program.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowsDesktop,
                         ::testing::Values(Desktop{"Dpi144", 144, nullptr, 960, 720},
                                           Desktop{"Dpi192", 192, nullptr, 1280, 960},
                                           Desktop{"Dpi192ScalingOff", 192,
                                                   "SDL_WINDOWS_DPI_SCALING=0", 640, 480}),
                         [](const auto& info) { return std::string(info.param.name); });

// Wine hands the program its command line in the locale's encoding, UTF-8 here; SDL's
// main turns the UTF-16 command line into UTF-8 arguments, which the program ignores.
TEST_F(Windows, JunkAndNonAsciiArgumentsChangeNothing)
{
    Program program(&server, UnderWine({"--help", "h\xc3\xa9llo", "\xe6\x97\xa5\xe6\x9c\xac", "",
                                        "-- ;del *"}));
    const XWindow window = WaitForPicture(program, 60);
    ASSERT_NE(window, 0U);
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(15), 0);
    EXPECT_EQ(program.Output(), "");
}

// The failure line goes to stdout, ended as Windows ends lines.
TEST_F(Windows, WithNoVideoDriverItPrintsTheFailureLineAndExitsWithOne)
{
    Launch launch = UnderWine();
    launch.env.emplace_back("SDL_VIDEODRIVER=bogus");
    Program program(&server, launch);
    EXPECT_EQ(program.WaitForExit(60), 1);
    EXPECT_EQ(program.Output(), "Error in CSDL::Init : bogus not available\r\n");
}

// From a terminal-like start with stdout redirected to a file, the line is in the file.
TEST_F(Windows, WithStdoutToAFileTheFailureLineIsInTheFile)
{
    Launch launch = UnderWine();
    launch.env.emplace_back("SDL_VIDEODRIVER=bogus");
    launch.out = Launch::Stdout::File;
    launch.outFile = archive->Folder() + "/out.txt";
    Program program(&server, launch);
    EXPECT_EQ(program.WaitForExit(60), 1);
    EXPECT_EQ(ReadFile(launch.outFile), "Error in CSDL::Init : bogus not available\r\n");
    EXPECT_TRUE(server.SeenWindows().empty());
}

// As Explorer and the Start menu start it: with a console of its own, which Wine draws as
// a window of the X server.
Launch AsExplorerStartsIt(Launch launch)
{
    launch.wrapper.insert(launch.wrapper.end(), {"start", "/wait", "/unix"});
    return launch;
}

TEST_F(Windows, StartedAsExplorerStartsItNoConsoleWindowStandsBesideThePicture)
{
    Program program(&server, AsExplorerStartsIt(UnderWine()));
    const XWindow window = WaitForPicture(program, 60);
    ASSERT_NE(window, 0U);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(server.SeenWindows().size(), 1U);
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(15), 0);
}

// No one would see a failure line there: a message box holds it until it is dismissed.
// Wine's trace of the box's text shows what the box says.
TEST_F(Windows, StartedAsExplorerStartsItAFailureIsShownInAMessageBoxThenItExitsWithOne)
{
    Launch launch = AsExplorerStartsIt(UnderWine());
    launch.env.emplace_back("SDL_VIDEODRIVER=bogus");
    launch.env.emplace_back("WINEDEBUG=-all,+msgbox");
    launch.captureStderr = true;
    Program program(&server, launch);
    // The console's window stands for a moment, until the program lets it go.
    std::vector<XWindow> seen;
    program.WaitUntil("message box alone", 60, [&] {
        seen = server.SeenWindows();
        return seen.size() == 1 && server.Caption(seen[0]) == "Quorvath";
    });
    ASSERT_EQ(seen.size(), 1U) << "no message box alone";
    EXPECT_EQ(server.Caption(seen[0]), "Quorvath");
    int width = 0;
    int height = 0;
    server.Size(seen[0], &width, &height);
    EXPECT_LT(width, 640) << "the box, not the picture";
    // Still waiting for the user.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(server.SeenWindows().size(), 1U);
    server.PressKey("Return");
    EXPECT_EQ(program.WaitForExit(15), 1);
    EXPECT_NE(program.Output().find("MSGBOX_OnInit L\"Error in CSDL::Init : bogus not available\""),
              std::string::npos);
}

} // namespace
