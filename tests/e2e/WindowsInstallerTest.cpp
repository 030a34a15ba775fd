#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WindowsArchive.h"
#include "WineDesktop.h"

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

// The installer, as a user runs it without questions (/S): the program into Program
// Files with its licence, a Start menu shortcut, an entry in the system's list of
// programs; the installed program runs, with our icon on its window; the uninstaller
// takes all of it away again. In a prefix of the test's own, which the installer changes.
class Installer : public ::testing::Test, public WineDesktop {
protected:
    void SetUp() override
    {
        if (!Exists(QUORVATH_WINDOWS_INSTALLER)) {
            GTEST_SKIP() << "no " << QUORVATH_WINDOWS_INSTALLER
                         << ": scripts/test windows makes it";
        }
        StartWine();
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
