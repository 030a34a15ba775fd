#include "Sway.h"

#include <glob.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace {

// nobody, whom sway runs as under root.
constexpr uid_t kNobody = 65534;

// The first Wayland socket in folder, which sway names itself.
std::string SocketIn(const std::string& folder)
{
    glob_t found{};
    std::string socket;
    if (glob((folder + "/wayland-[0-9]*").c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc && socket.empty(); ++i) {
            const std::string path = found.gl_pathv[i];
            if (path.find(".lock") == std::string::npos) {
                socket = path.substr(folder.size() + 1);
            }
        }
    }
    globfree(&found);
    return socket;
}

} // namespace

Sway::Sway(const XServer& server, int scale) : scale(scale), ipc(runtimeDir.Path() + "/ipc")
{
    const std::string config = runtimeDir.Path() + "/config";
    // The stock configuration, on an output of the test's size. Its XWayland would take
    // display numbers from the tests' own X servers.
    std::ofstream(config) << "include /etc/sway/config\n"
                          << "output * mode " << kWidth * scale << "x" << kHeight * scale
                          << " scale " << scale << "\n"
                          << "xwayland disable\n";
    std::vector<std::string> command = {"sway", "--config", config};
    if (getuid() == 0) {
        if (chown(runtimeDir.Path().c_str(), kNobody, kNobody) != 0) {
            Fail("no runtime folder of nobody's for sway");
        }
        command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody),
                                         "--regid=" + std::to_string(kNobody), "--clear-groups"});
    }
    SpawnOptions options;
    // SWAYSOCK names the socket of its IPC; WLR_RENDERER=pixman draws at a fraction of GL's
    // CPU.
    options.env = {"DISPLAY=" + server.Name(),  "XDG_RUNTIME_DIR=" + runtimeDir.Path(),
                   "HOME=" + runtimeDir.Path(), "SWAYSOCK=" + ipc,
                   "WLR_BACKENDS=x11",          "WLR_RENDERER=pixman",
                   "WAYLAND_DISPLAY",           "XDG_CONFIG_HOME"};
    const std::string log = runtimeDir.Path() + "/sway.log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    options.ownGroup = true;
    process = Spawn(command, options);
    evidence = LogEvidence("sway", process, log);
    // Its Wayland socket comes before its IPC's, which answers once the output is up.
    WaitUntilThere("sway", process, ipc);
    RunCommand({"swaymsg", "-s", ipc, "-t", "get_outputs"});
    socket = SocketIn(runtimeDir.Path());
}

void Sway::Kill()
{
    process.Stop(SIGKILL);
}

Sway::~Sway()
{
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

Compositor Sway::Described() const
{
    Compositor compositor;
    compositor.name = "sway";
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + socket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    compositor.width = kWidth;
    compositor.height = kHeight;
    compositor.scale = scale;
    compositor.titleBar = 22;
    compositor.parkX = kWidth - 20;
    compositor.parkY = kHeight - 20;
    compositor.closeCommand = "swaymsg -s " + ipc + " '[title=\"^Quorvath$\"] kill'";
    return compositor;
}
