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
    const XWindow window = WaitForScene(server, run, 20);
    ASSERT_NE(window, 0U);
    EXPECT_EQ(server.WindowClass(window) + ".desktop", id);
    EXPECT_EQ(server.WindowClass(window), entry.count("StartupWMClass") != 0U
                                              ? entry.at("StartupWMClass")
                                              : "(no StartupWMClass)");
    server.RequestClose(window);
    EXPECT_EQ(run.WaitForExit(10), 0);
    EXPECT_EQ(run.Output(), "");
}

// The Debian package that scripts/package made.
class Deb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(QUORVATH_DEB)) {
            GTEST_SKIP() << "no " << QUORVATH_DEB << ": scripts/test package makes it";
        }
    }
};

TEST_F(Deb, TheUnpackedProgramShowsThePictureInAWindowOfItsDesktopEntrysClass)
{
    const Unpacked deb(QUORVATH_DEB);
    const std::string usr = deb.Folder() + "/usr";
    const auto entry = DesktopEntry(usr + "/share/applications/quorvath.desktop");
    EXPECT_EQ(entry.count("Exec") != 0U ? entry.at("Exec") : "", "quorvath");
    EXPECT_TRUE(Exists(usr + "/bin/quorvath"));
    // The menu finds the icon the entry names in every size of the theme.
    const std::string icon = entry.count("Icon") != 0U ? entry.at("Icon") : "(no Icon)";
    const std::string theme = usr + "/share/icons/hicolor/";
    for (const std::string size : {"16", "22", "24", "32", "48", "64", "128", "256"}) {
        std::string png = theme;
        png.append(size).append("x").append(size).append("/apps/").append(icon).append(".png");
        EXPECT_TRUE(Exists(png)) << png;
    }
    EXPECT_TRUE(Exists(theme + "scalable/apps/" + icon + ".svg"));
    ExpectThePictureAndTheDesktopEntrysClass(usr + "/bin/quorvath",
                                             usr + "/share/applications/quorvath.desktop");
}

// Installs the package on this machine, so only where it is disposable: as root in CI.
TEST_F(Deb, InstalledWithAptItShowsThePictureAndPurgedItLeavesNoFileBehind)
{
    const char* ci = std::getenv("CI");
    if (geteuid() != 0 || ci == nullptr || std::string(ci) != "true") {
        GTEST_SKIP() << "installs the package: only as root with CI=true";
    }
    const std::vector<std::string> files = PackageFiles(QUORVATH_DEB);
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        if (Exists(file)) {
            GTEST_SKIP() << file << " is there already: quorvath is installed on this machine";
        }
    }
    const std::vector<std::string> apt = {
        "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-qq",
        "-o",  "DPkg::Lock::Timeout=300"};
    // Whatever fails below, the package goes again.
    struct Purge {
        std::vector<std::string> command;
        bool done = false;
        void Now()
        {
            done = true;
            RunCommand(command);
        }
        ~Purge()
        {
            try {
                if (!done) {
                    RunCommand(command);
                }
            } catch (...) {
            }
        }
    };
    std::vector<std::string> install = apt;
    install.insert(install.end(), {"install", "--no-install-recommends", QUORVATH_DEB});
    std::vector<std::string> purge = apt;
    purge.insert(purge.end(), {"remove", "--purge", "quorvath"});
    auto start = Clock::now();
    RunCommand(install);
    std::cout << "apt-get install: " << SecondsSince(start) << " s\n";
    Purge purged{purge};

    for (const std::string& file : files) {
        EXPECT_TRUE(Exists(file)) << file;
    }
    ExpectThePictureAndTheDesktopEntrysClass("/usr/bin/quorvath",
                                             "/usr/share/applications/quorvath.desktop");

    start = Clock::now();
    purged.Now();
    std::cout << "apt-get remove --purge: " << SecondsSince(start) << " s\n";
    for (const std::string& file : files) {
        EXPECT_FALSE(Exists(file)) << file;
    }
    EXPECT_FALSE(Exists("/usr/share/doc/quorvath"));
}

} // namespace
