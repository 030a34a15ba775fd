#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "Desktop.h"
#include "ScenePicture.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The Windows build, from the archive a Windows user downloads, under Wine on a private
// Xvfb, in a Wine prefix of the test's own.
class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(QUORVATH_WINDOWS_ARCHIVE)) {
            GTEST_SKIP() << "no " << QUORVATH_WINDOWS_ARCHIVE << ": scripts/test windows makes it";
        }
        archive = std::make_unique<Unpacked>(QUORVATH_WINDOWS_ARCHIVE);
        prefix = std::make_unique<WinePrefix>(QUORVATH_WINE_PREFIX);
    }

    std::string Exe() const { return archive->Folder() + "/" + QUORVATH_WINDOWS_EXE; }

    Launch UnderWine(std::vector<std::string> args = {}) const
    {
        Launch launch;
        launch.wrapper = {QUORVATH_WINE};
        launch.program = Exe();
        launch.args = std::move(args);
        launch.env = prefix->Environment();
        return launch;
    }

    // The windows a user can see: Wine keeps 1x1 helper windows of its own mapped as well.
    std::vector<XWindow> SeenWindows() const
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

    // Waits until the one window a user sees is Quorvath's and shows the picture.
    XWindow WaitForPicture(Program& program, double seconds)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        const Image picture = ScenePicture();
        while (program.Running() && Clock::now() < deadline) {
            const std::vector<XWindow> windows = SeenWindows();
            if (windows.size() == 1 && server.Caption(windows[0]) == "Quorvath" &&
                SameImage(server.Capture(windows[0]), picture, "windows-wait")) {
                return windows[0];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "no picture from quorvath.exe";
        return 0;
    }

    XServer server;
    std::unique_ptr<Unpacked> archive;
    std::unique_ptr<WinePrefix> prefix;
};

TEST_F(Windows, OneWindowShowsEveryPixelOfThePictureUntilTheWindowManagerClosesIt)
{
    Program program(&server, UnderWine());
    const auto start = Clock::now();
    const XWindow window = WaitForPicture(program, 60);
    ASSERT_NE(window, 0U);
    std::cout << "start to picture under Wine: "
              << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
    EXPECT_EQ(SeenWindows().size(), 1U);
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
    std::ifstream file(launch.outFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Error in CSDL::Init : bogus not available\r\n");
    EXPECT_TRUE(SeenWindows().empty());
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
    EXPECT_EQ(SeenWindows().size(), 1U);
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
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::vector<XWindow> seen;
    while (program.Running() && Clock::now() < deadline &&
           ((seen = SeenWindows()).size() != 1 || server.Caption(seen[0]) != "Quorvath")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(seen.size(), 1U) << "no message box alone";
    EXPECT_EQ(server.Caption(seen[0]), "Quorvath");
    int width = 0;
    int height = 0;
    server.Size(seen[0], &width, &height);
    EXPECT_LT(width, 640) << "the box, not the picture";
    // Still waiting for the user.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(SeenWindows().size(), 1U);
    server.PressKey("Return");
    EXPECT_EQ(program.WaitForExit(15), 1);
    EXPECT_NE(program.Output().find("MSGBOX_OnInit L\"Error in CSDL::Init : bogus not available\""),
              std::string::npos);
}

// A console program that needs no DLL but SDL2.dll and Windows' own.
TEST_F(Windows, TheProgramIsAConsoleProgramThatImportsOnlySdlAndWindows)
{
    const std::string dump = RunCommand({QUORVATH_OBJDUMP, "-p", Exe()});
    EXPECT_NE(dump.find("Subsystem\t\t00000003\t(Windows CUI)"), std::string::npos);
    const std::set<std::string> allowed = {"SDL2.dll",    "KERNEL32.dll", "msvcrt.dll",
                                           "SHELL32.dll", "USER32.dll",   "ADVAPI32.dll"};
    std::istringstream lines(dump);
    int imports = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        if (at != std::string::npos) {
            const std::string dll = line.substr(at + 10);
            EXPECT_EQ(allowed.count(dll), 1U) << "imports " << dll;
            ++imports;
        }
    }
    EXPECT_GT(imports, 0);
    EXPECT_TRUE(Exists(archive->Folder() + "/" + QUORVATH_WINDOWS_DLL));
}

} // namespace
