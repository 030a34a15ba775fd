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

#include "Desktop.h"
#include "ScenePicture.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Little-endian fields of Windows' file formats.
unsigned Le16(const std::string& bytes, std::size_t at)
{
    if (at + 2 > bytes.size()) {
        ADD_FAILURE() << "short data: " << at + 2 << " > " << bytes.size();
        return 0;
    }
    return unsigned(static_cast<unsigned char>(bytes[at])) |
           unsigned(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

unsigned Le32(const std::string& bytes, std::size_t at)
{
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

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

    // Waits until the one window a user sees is Quorvath's and shows the picture.
    XWindow WaitForPicture(Program& program, double seconds)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        const Image picture = ScenePicture();
        while (program.Running() && Clock::now() < deadline) {
            const std::vector<XWindow> windows = SeenWindows();
            if (windows.size() == 1 && server.Caption(windows[0]) == "Quorvath") {
                // Wine can take a window down while xwd captures it (seen once, under
                // load, while it starts): then the next look finds the one it shows.
                try {
                    if (SameImage(server.Capture(windows[0]), picture, "windows-wait")) {
                        return windows[0];
                    }
                } catch (const std::runtime_error& gone) {
                    std::cout << "capture failed, looking again: " << gone.what() << "\n";
                }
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

// Explorer, the taskbar and the file's properties read the program's resources: the
// icon group with every image of the icon file, byte for byte, and the version.
TEST_F(Windows, TheProgramCarriesItsIconInEverySizeAndItsVersion)
{
    const std::string list = RunCommand({"wrestool", "-l", Exe()});
    EXPECT_NE(list.find("[type=group_icon"), std::string::npos) << list;
    EXPECT_NE(list.find("[type=version"), std::string::npos) << list;

    // The icon file: a 6-byte header with the count, then 16 bytes for each image (width,
    // height, ..., its size at 8 and its offset at 12). The group resource has the same
    // entries in 14 bytes, with the image's resource id at 12 in place of the offset.
    const std::string ico = ReadFile(QUORVATH_ICON_FILE);
    const std::string group = RunCommand({"wrestool", "-x", "-R", "--type=14", Exe()});
    const unsigned count = Le16(ico, 4);
    ASSERT_EQ(count, 4U);
    ASSERT_EQ(Le16(group, 4), count);
    std::set<unsigned> widths;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t file = 6 + std::size_t{16} * i;
        const std::size_t resource = 6 + std::size_t{14} * i;
        EXPECT_EQ(group.compare(resource, 12, ico, file, 12), 0) << "image " << i;
        const std::string image =
            RunCommand({"wrestool", "-x", "-R", "--type=3",
                        "--name=" + std::to_string(Le16(group, resource + 12)), Exe()});
        EXPECT_EQ(image, ico.substr(Le32(ico, file + 12), Le32(ico, file + 8))) << "image " << i;
        widths.insert(static_cast<unsigned char>(ico[file]));
    }
    // 0 stands for 256.
    EXPECT_EQ(widths, (std::set<unsigned>{0, 16, 32, 48}));

    // The fixed part of the version follows its signature: the structure's own version,
    // then the file's (major << 16 | minor, then patch << 16), then the product's.
    const std::string version = RunCommand({"wrestool", "-x", "-R", "--type=16", Exe()});
    const std::size_t fixed = version.find(std::string("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE(fixed, std::string::npos);
    const unsigned expected = QUORVATH_VERSION_MAJOR * 0x10000U + QUORVATH_VERSION_MINOR;
    EXPECT_EQ(Le32(version, fixed + 8), expected);
    EXPECT_EQ(Le32(version, fixed + 16), expected);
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
    for (const char* file : {"bin/quorvath.exe", "bin/SDL2.dll", "LICENSE.txt", "Uninstall.exe"}) {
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
