#include "Waypipe.h"

#include <csignal>

namespace {

const std::string kSocket = "waypipe";

} // namespace

Waypipe::Waypipe(const XServer& xServer, int scale) : sway(xServer, scale)
{
    const std::string link = runtimeDir.Path() + "/link";
    SpawnOptions options;
    options.env = sway.Described().clientEnvironment;
    options.out = Stream::File;
    options.outFile = runtimeDir.Path() + "/client.log";
    options.err = Stream::Stdout;
    options.ownGroup = true;
    client = Spawn({"waypipe", "--socket", link, "client"}, options);
    clientEvidence = LogEvidence("waypipe client", client, options.outFile);
    WaitUntilListening("waypipe client", client, link);

    options.env = {"XDG_RUNTIME_DIR=" + runtimeDir.Path(), "WAYLAND_DISPLAY"};
    options.outFile = runtimeDir.Path() + "/server.log";
    server = Spawn(
        {"waypipe", "--socket", link, "--display", kSocket, "server", "--", "sleep", "infinity"},
        options);
    serverEvidence = LogEvidence("waypipe server", server, options.outFile);
    WaitUntilListening("waypipe server", server, runtimeDir.Path() + "/" + kSocket);
}

void Waypipe::Kill()
{
    server.Stop(SIGKILL);
    client.Stop(SIGKILL);
    sway.Kill();
}

Waypipe::~Waypipe()
{
    serverEvidence.reset();
    clientEvidence.reset();
    server.Stop(SIGTERM);
    client.Stop(SIGTERM);
}

Compositor Waypipe::Described() const
{
    Compositor compositor = sway.Described();
    compositor.name = "sway through waypipe";
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + kSocket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    return compositor;
}
