#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ScenePicture.h"
#include "WindowsArchive.h"

namespace {

using Clock = std::chrono::steady_clock;

// A PNG's pixels as X11 icons hold them: ARGB, one value each, row by row.
std::vector<unsigned long> PngPixels(const std::string& path)
{
    const std::string rgba = RunCommand({"convert", path, "-depth", "8", "RGBA:-"});
    std::vector<unsigned long> pixels;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(rgba[i + k]); };
        pixels.push_back(static_cast<unsigned long>(byte(3)) << 24 | byte(0) << 16 | byte(1) << 8 |
                         byte(2));
    }
    return pixels;
}

// _NET_WM_ICON: one icon after another, each its width, its height, then its pixels.
std::map<unsigned long, std::vector<unsigned long>>
IconsBySize(const std::vector<unsigned long>& property)
{
    std::map<unsigned long, std::vector<unsigned long>> icons;
    std::size_t at = 0;
    while (at + 2 <= property.size()) {
        const unsigned long width = property[at];
        const std::size_t count = width * property[at + 1];
        if (at + 2 + count > property.size()) {
            ADD_FAILURE() << "a cut icon in _NET_WM_ICON";
            break;
        }
        icons[width].assign(property.begin() + std::ptrdiff_t(at) + 2,
                            property.begin() + std::ptrdiff_t(at + 2 + count));
        at += 2 + count;
    }
    return icons;
}

// The Windows build under Wine on a private Xvfb, in a Wine prefix of the test's own.
class WineDesktop : public ::testing::Test {
protected:
    explicit WineDesktop(int width = 1024, int height = 768) : server(width, height) {}

    void SetUp() override { prefix = std::make_unique<WinePrefix>(QUORVATH_WINE_PREFIX); }

    Launch WineLaunch(const std::string& exe, std::vector<std::string> args = {}) const
    {
        Launch launch;
        launch.wrapper = {QUORVATH_WINE};
        launch.program = exe;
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

    // What the window shows, or nothing if it has gone: Wine replaces the X windows behind
    // a new window while it sets the window up, so one just listed may be gone already.
    Image CaptureIfThere(XWindow window) const
    {
        try {
            return server.Capture(window);
        } catch (const std::runtime_error&) {
            return {};
        }
    }

    // Waits until the one window a user sees is Quorvath's and shows the picture.
    // On a scaled desktop the picture fills width x height device pixels.
    XWindow WaitForPicture(Program& program, double seconds, int width = 640, int height = 480)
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

    XServer server;
    std::unique_ptr<WinePrefix> prefix;
};

// The program from the archive a Windows user downloads.
class Windows : public WineDesktop {
protected:
    explicit Windows(int width = 1024, int height = 768) : WineDesktop(width, height) {}

    void SetUp() override
    {
        if (!Exists(QUORVATH_WINDOWS_ARCHIVE)) {
            GTEST_SKIP() << "no " << QUORVATH_WINDOWS_ARCHIVE << ": scripts/test windows makes it";
        }
        archive = std::make_unique<Unpacked>(QUORVATH_WINDOWS_ARCHIVE);
        WineDesktop::SetUp();
    }

    std::string Exe() const { return archive->Folder() + "/" + QUORVATH_WINDOWS_EXE; }

    Launch UnderWine(std::vector<std::string> args = {}) const
    {
        return WineLaunch(Exe(), std::move(args));
    }

    std::unique_ptr<Unpacked> archive;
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
    ASSERT_NE(window, 0U) << "saved windows-wait-actual.ppm";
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

// The installer, as a user runs it without questions (/S): the program into Program
// Files with its licence, a Start menu shortcut, an entry in the system's list of
// programs; the installed program runs, with our icon on its window; the uninstaller
// takes all of it away again. In a prefix of the test's own, which the installer changes.
class Installer : public WineDesktop {
protected:
    void SetUp() override
    {
        if (!Exists(QUORVATH_WINDOWS_INSTALLER)) {
            GTEST_SKIP() << "no " << QUORVATH_WINDOWS_INSTALLER
                         << ": scripts/test windows makes it";
        }
        WineDesktop::SetUp();
    }

    std::string DriveC(const std::string& path) const
    {
        return prefix->Path() + "/drive_c/" + path;
    }

    // Every file and folder of drive C but the temporary ones, where the uninstaller runs
    // a copy of itself that Windows would delete at the next start.
    std::set<std::string> Files() const
    {
        std::set<std::string> files;
        const std::string root = DriveC("");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string().substr(root.size());
            if (path.find("/Temp/") == std::string::npos &&
                path.find("windows/temp/") == std::string::npos) {
                files.insert(path);
            }
        }
        return files;
    }

    std::string Registry() const
    {
        return ReadFile(prefix->Path() + "/system.reg") + ReadFile(prefix->Path() + "/user.reg");
    }
};

TEST_F(Installer, InstallsSilentlyRunsAndUninstallsWithoutATrace)
{
    const std::set<std::string> before = Files();
    ASSERT_EQ(Registry().find("Quorvath"), std::string::npos);

    auto start = Clock::now();
    prefix->Run({QUORVATH_WINDOWS_INSTALLER, "/S"});
    std::cout << "silent install under Wine: "
              << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
    for (const char* file : {"bin/quorvath.exe", "LICENSE.txt", "Uninstall.exe"}) {
        EXPECT_TRUE(Exists(DriveC("Program Files/Quorvath/") + file)) << file;
    }
    EXPECT_NE(ReadFile(DriveC("Program Files/Quorvath/LICENSE.txt")).find("winpthreads"),
              std::string::npos);
    EXPECT_TRUE(
        Exists(DriveC("ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvath/Quorvath.lnk")));
    const std::string registry = Registry();
    const std::size_t key =
        registry.find(R"([Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvath])");
    ASSERT_NE(key, std::string::npos);
    const std::string entry = registry.substr(key, registry.find("\n\n", key) - key);
    EXPECT_NE(entry.find(R"("DisplayName"="Quorvath")"), std::string::npos) << entry;
    EXPECT_NE(entry.find(R"("UninstallString"="\"C:\\Program Files\\Quorvath\\Uninstall.exe\"")"),
              std::string::npos)
        << entry;

    {
        Program program(&server, WineLaunch(R"(C:\Program Files\Quorvath\bin\quorvath.exe)"));
        const XWindow window = WaitForPicture(program, 60);
        ASSERT_NE(window, 0U);
        // SDL gives the window the program's first icon, which Wine hands on to X: its
        // 32-pixel image is ours, pixel for pixel, instead of Wine's own.
        auto icons = IconsBySize(server.Cardinals(window, "_NET_WM_ICON"));
        ASSERT_EQ(icons.count(32), 1U);
        EXPECT_TRUE(icons[32] == PngPixels(QUORVATH_ICON_PNG_DIR "/quorvath-32.png"));
        server.RequestClose(window);
        EXPECT_EQ(program.WaitForExit(15), 0);
        EXPECT_EQ(program.Output(), "");
    }

    start = Clock::now();
    prefix->Run({R"(C:\Program Files\Quorvath\Uninstall.exe)", "/S"});
    std::cout << "silent uninstall under Wine: "
              << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
    const std::set<std::string> after = Files();
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(removed));
    EXPECT_EQ(added, std::vector<std::string>{});
    EXPECT_EQ(removed, std::vector<std::string>{});
    EXPECT_EQ(Registry().find("Quorvath"), std::string::npos);
}

} // namespace
