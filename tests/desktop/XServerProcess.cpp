#include "XServerProcess.h"

// GoogleTest's headers come before Xlib's, whose macros (None, Bool) break them.
#include "Failure.h"
#include "XServer.h"

#include <X11/Xlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "XStart.h"

namespace {

// An X server starts in well under a second on an idle machine; these leave room for a
// loaded one.
constexpr double kStartSeconds = 30;
constexpr double kStopSeconds = 5;

// A window can vanish between listing it and asking about it (SDL makes and destroys
// helper windows while it starts); Xlib's default handler would end the test for that.
int IgnoreXErrors(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

// The TCP ports the process listens on, of any address: its sockets' inodes found among
// the kernel's listening sockets.
std::vector<int> TcpPortsListenedOn(pid_t pid)
{
    std::set<std::string> sockets;
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) {
            sockets.insert(target.substr(8, target.size() - 9));
        }
    }
    std::vector<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid
            // timeout inode; 0A is LISTEN.
            std::istringstream fields(line);
            std::string slot;
            std::string local;
            std::string remote;
            std::string state;
            std::string skip;
            std::string inode;
            fields >> slot >> local >> remote >> state >> skip >> skip >> skip >> skip >> skip >>
                inode;
            if (state == "0A" && sockets.count(inode) != 0) {
                ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
            }
        }
    }
    return ports;
}

} // namespace

XServerProcess::XServerProcess(int width, int height, int depth,
                               const std::vector<std::string>& options, bool withCookies,
                               XServerKind kind)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string screen = size + "x" + std::to_string(depth);
    SpawnOptions spawn;
    std::vector<std::string> command;
    switch (kind) {
    case XServerKind::Xvfb:
        command = {"Xvfb", "-screen", "0", screen};
        break;
    case XServerKind::Xephyr:
        host = std::make_unique<XServer>(width, height, 24);
        spawn.env = host->ClientEnvironment();
        command = {"Xephyr", "-screen", screen};
        break;
    case XServerKind::Xtigervnc:
        // Unless told otherwise it serves VNC on TCP port 5900 of every address.
        command = {"Xtigervnc", "-geometry", size, "-depth", std::to_string(depth)};
        command.insert(command.end(), {"-rfbport", "-1"});
        break;
    }
    program = command.front();
    std::vector<std::string> extra = options;
    std::string cookie;
    if (withCookies) {
        cookies = std::make_unique<TempFolder>("cookies");
        std::random_device random;
        for (int i = 0; i < 32; ++i) {
            cookie += "0123456789abcdef"[random() % 16];
        }
        // Made empty first, so that xauth does not say it makes the file. The server takes
        // every cookie of the file, whatever display it is written for.
        std::ofstream(cookies->Path() + "/trusted").close();
        RunCommand({"xauth", "-q", "-f", cookies->Path() + "/trusted", "add", ":0", ".", cookie});
        extra.insert(extra.end(), {"-auth", cookies->Path() + "/trusted"});
    }
    // Quiet: the server's notes on missing fonts and keymaps are not the test's business.
    spawn.out = Stream::Null;
    spawn.err = Stream::Null;
    name = StartXServer(
        command, extra,
        [this, &spawn](const std::vector<std::string>& whole, int fd) {
            spawn.keepOpen = fd;
            process = Spawn(whole, spawn);
        },
        kStartSeconds);
    if (name.empty()) {
        Fail(program + " did not start: " + process.Ending());
    }
    // Tests reach only unix sockets and loopback; a server that listens on TCP could be
    // reached from any address.
    const std::vector<int> ports = TcpPortsListenedOn(process.Pid());
    if (!ports.empty()) {
        Fail(program + " listens on TCP port " + std::to_string(ports.front()));
    }
    if (withCookies) {
        RunCommand({"xauth", "-q", "-f", cookies->Path() + "/trusted", "add", name, ".", cookie});
        // The test's own connection shows the cookie; Xlib's default comes back after it.
        std::string bytes;
        for (std::size_t i = 0; i < cookie.size(); i += 2) {
            bytes.push_back(char(std::stoi(cookie.substr(i, 2), nullptr, 16)));
        }
        char protocol[] = "MIT-MAGIC-COOKIE-1";
        XSetAuthorization(protocol, int(sizeof protocol - 1), bytes.data(), int(bytes.size()));
    }
    XSetErrorHandler(IgnoreXErrors);
    display = XOpenDisplay(name.c_str());
    XSetAuthorization(nullptr, 0, nullptr, 0);
    if (display == nullptr) {
        Fail("cannot connect to " + program + " on " + name);
    }
}

XServerProcess::~XServerProcess()
{
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    process.Stop(SIGTERM, kStopSeconds);
}

std::vector<std::string> XServerProcess::ClientEnvironment() const
{
    std::vector<std::string> environment = {"DISPLAY=" + name};
    if (cookies != nullptr) {
        environment.push_back("XAUTHORITY=" + cookies->Path() + "/trusted");
    }
    return environment;
}

std::string XServerProcess::UntrustedCookies() const
{
    std::string file = cookies->Path() + "/untrusted";
    std::ofstream(file).close();
    // timeout 0: the cookie stays valid however long the test runs.
    RunCommand({"env", "XAUTHORITY=" + cookies->Path() + "/trusted", "xauth", "-q", "-f", file,
                "generate", name, ".", "untrusted", "timeout", "0"});
    return file;
}

std::string XServerProcess::Ended()
{
    return process.Running() ? "" : program + " has ended: " + process.Ending();
}
