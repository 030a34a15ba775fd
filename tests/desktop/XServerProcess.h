#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Spawn.h"
#include "TempFolder.h"
#include "XNames.h"

class XServer;

// The X servers the tests run on: Xvfb; Xephyr, whose screen is a window of another
// server, as a nested desktop shows; and TigerVNC's, whose screen a VNC viewer shows.
enum class XServerKind { Xvfb, Xephyr, Xtigervnc };

// A private X server's process, which picks a free display itself, listens on no TCP port
// and is stopped by its PID; its cookies where it wants them, and the test's one Xlib
// connection to it.
class XServerProcess {
public:
    // See XServer's constructor.
    XServerProcess(int width, int height, int depth, const std::vector<std::string>& options,
                   bool cookies, XServerKind kind);
    ~XServerProcess();
    XServerProcess(const XServerProcess&) = delete;
    XServerProcess& operator=(const XServerProcess&) = delete;

    const std::string& Name() const { return name; }
    // The server whose window shows this one's screen (an Xephyr's), or null.
    const XServer* Host() const { return host.get(); }
    // What a client needs to reach the server, as NAME=VALUE entries: DISPLAY, and
    // XAUTHORITY where the server wants cookies.
    std::vector<std::string> ClientEnvironment() const;
    // A file holding an untrusted cookie of the server (xauth generate ... untrusted), as
    // ssh -X makes for the programs it forwards: the server shows their clients no more
    // than the core protocol (no GLX, RANDR or MIT-SHM).
    std::string UntrustedCookies() const;
    // Says how the server has ended ("Xvfb has ended: killed by signal 9"), or nothing
    // while it runs.
    std::string Ended();

protected:
    _XDisplay* Connection() const { return display; }

private:
    std::unique_ptr<XServer> host;
    Process process;
    std::string program;
    std::string name;
    _XDisplay* display = nullptr;
    // The folder of the cookie files, where the server wants cookies.
    std::unique_ptr<TempFolder> cookies;
};
