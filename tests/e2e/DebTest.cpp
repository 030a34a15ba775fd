#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const std::string& path)
{
    std::ifstream file(path);
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
        } else if (inGroup && line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

// The paths of the package's files and links, without the leading ".", as dpkg-deb -c
// lists them; directories are left out, since others own /usr and the like as well.
std::vector<std::string> PackageFiles(const std::string& deb)
{
    std::istringstream lines(RunCommand({"dpkg-deb", "-c", deb}));
    std::vector<std::string> files;
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" ./");
        if (line.empty() || line[0] == 'd' || at == std::string::npos) {
            continue;
        }
        std::string path = line.substr(at + 2);
        const auto arrow = path.find(" -> ");
        files.push_back(arrow == std::string::npos ? path : path.substr(0, arrow));
    }
    return files;
}

// What gdb says where DrawLine starts, in the program at the path, with the debug files
// under debugRoot (the root of the installed system, or of an unpacked one).
std::string GdbBreakAtDrawLine(const std::string& program, const std::string& debugRoot)
{
    return RunCommand({"gdb", "-nx", "-batch", "-iex",
                       "set debug-file-directory " + debugRoot + "/usr/lib/debug", "-ex",
                       "break DrawLine", program});
}

// A field of the package's control file.
std::string ControlField(const std::string& deb, const std::string& field)
{
    std::string value = RunCommand({"dpkg-deb", "-f", deb, field});
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// The GNU build ID that readelf -n prints for the ELF file.
std::string BuildId(const std::string& file)
{
    const std::string notes = RunCommand({"readelf", "-n", file});
    const auto at = notes.find("Build ID: ");
    return at == std::string::npos ? "(none)"
                                   : notes.substr(at + 10, notes.find('\n', at) - at - 10);
}

// The program from the package opens its window with the class its desktop entry names,
// shows the whole picture and ends with 0 when the window manager closes it.
void ExpectThePictureAndTheDesktopEntrysClass(const std::string& program,
                                              const std::string& desktopEntry)
{
    const auto entry = DesktopEntry(desktopEntry);
    const std::string id = desktopEntry.substr(desktopEntry.rfind('/') + 1);
    XServer server;
    Launch launch;
    launch.program = program;
    Program run(&server, launch);
    const XWindow window = WaitForPicture(server, run).window;
    EXPECT_EQ(server.WindowClass(window) + ".desktop", id);
    EXPECT_EQ(server.WindowClass(window), entry.count("StartupWMClass") != 0U
                                              ? entry.at("StartupWMClass")
                                              : "(no StartupWMClass)");
    server.RequestClose(window);
    EXPECT_EQ(run.WaitForExit(10), 0);
    EXPECT_EQ(run.Output(), "");
}

// The Debian package that scripts/package made, and its debug symbols' package.
class Deb : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* package : {QUORVATH_DEB, QUORVATH_DEBUG_DEB}) {
            if (!Exists(package)) {
                GTEST_SKIP() << "no " << package << ": scripts/test package makes it";
            }
        }
    }
};

TEST_F(Deb, TheUnpackedProgramShowsThePictureInAWindowOfItsDesktopEntrysClass)
{
    const Unpacked deb(QUORVATH_DEB);
    const std::string& root = deb.Folder();
    const auto entry = DesktopEntry(root + QUORVATH_DESKTOP_ENTRY);
    EXPECT_EQ(entry.count("Exec") != 0U ? entry.at("Exec") : "", "quorvath");
    EXPECT_TRUE(Exists(root + "/usr/bin/quorvath"));
    // The menu finds the icon the entry names in every size of the theme.
    const std::string icon = entry.count("Icon") != 0U ? entry.at("Icon") : "(no Icon)";
    const std::string theme = root + QUORVATH_ICON_THEME + "/";
    for (const int size : {QUORVATH_ICON_SIZES}) {
        std::string png = theme;
        png.append(std::to_string(size)).append("x").append(std::to_string(size));
        png.append("/apps/").append(icon).append(".png");
        EXPECT_TRUE(Exists(png)) << png;
    }
    EXPECT_TRUE(Exists(theme + "scalable/apps/" + icon + ".svg"));
    ExpectThePictureAndTheDesktopEntrysClass(root + "/usr/bin/quorvath",
                                             root + QUORVATH_DESKTOP_ENTRY);
}

// A backtrace from a user's crash names our sources: gdb finds the debug file by the
// stripped program's build ID.
TEST_F(Deb, TheDebugSymbolsGiveGdbTheSourceLineOfTheUnpackedProgram)
{
    const Unpacked deb(QUORVATH_DEB);
    const Unpacked debug(QUORVATH_DEBUG_DEB);
    const std::string program = deb.Folder() + "/usr/bin/quorvath";
    const std::string id = BuildId(program);
    ASSERT_EQ(id.size(), 40U) << id;
    EXPECT_EQ(BuildId(debug.Folder() + "/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" +
                      id.substr(2) + ".debug"),
              id);
    EXPECT_EQ(ControlField(QUORVATH_DEBUG_DEB, "Depends"),
              "quorvath (= " + ControlField(QUORVATH_DEB, "Version") + ")");
    EXPECT_NE(GdbBreakAtDrawLine(program, debug.Folder()).find("raster/DrawLine.cpp, line "),
              std::string::npos);
}

// Installs the packages on this machine, so only where it is disposable: as root in CI.
TEST_F(Deb, InstalledWithAptItShowsThePictureAndPurgedItLeavesNoFileBehind)
{
    const char* ci = std::getenv("CI");
    if (geteuid() != 0 || ci == nullptr || std::string(ci) != "true") {
        GTEST_SKIP() << "installs the package: only as root with CI=true";
    }
    std::vector<std::string> files = PackageFiles(QUORVATH_DEB);
    ASSERT_FALSE(files.empty());
    const std::vector<std::string> debugFiles = PackageFiles(QUORVATH_DEBUG_DEB);
    files.insert(files.end(), debugFiles.begin(), debugFiles.end());
    for (const std::string& file : files) {
        if (Exists(file)) {
            GTEST_SKIP() << file << " is there already: quorvath is installed on this machine";
        }
    }
    const std::vector<std::string> apt = {
        "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-qq",
        "-o",  "DPkg::Lock::Timeout=300"};
    // apt may wait that long for another's lock: as long as the test may run.
    constexpr double kAptSeconds = 300;
    // Whatever fails below, the package goes again.
    struct Purge {
        std::vector<std::string> command;
        bool done = false;
        void Now()
        {
            done = true;
            RunCommand(command, kAptSeconds);
        }
        ~Purge()
        {
            try {
                if (!done) {
                    RunCommand(command, kAptSeconds);
                }
            } catch (...) {
            }
        }
    };
    std::vector<std::string> install = apt;
    install.insert(install.end(),
                   {"install", "--no-install-recommends", QUORVATH_DEB, QUORVATH_DEBUG_DEB});
    std::vector<std::string> purge = apt;
    purge.insert(purge.end(), {"remove", "--purge", "quorvath", "quorvath-dbgsym"});
    auto start = Clock::now();
    RunCommand(install, kAptSeconds);
    std::cout << "apt-get install: " << SecondsSince(start) << " s\n";
    Purge purged{purge};

    for (const std::string& file : files) {
        EXPECT_TRUE(Exists(file)) << file;
    }
    ExpectThePictureAndTheDesktopEntrysClass("/usr/bin/quorvath", QUORVATH_DESKTOP_ENTRY);
    EXPECT_NE(GdbBreakAtDrawLine("/usr/bin/quorvath", "").find("raster/DrawLine.cpp, line "),
              std::string::npos);

    start = Clock::now();
    purged.Now();
    std::cout << "apt-get remove --purge: " << SecondsSince(start) << " s\n";
    for (const std::string& file : files) {
        EXPECT_FALSE(Exists(file)) << file;
    }
    EXPECT_FALSE(Exists(QUORVATH_DOC));
}

} // namespace
