/*
 * Chains a sway, waypipe's client end and waypipe's server end, joined by the link socket in the
 * runtime folder. The client end starts first because it listens on that socket, to which the
 * server end connects.
 */
#include "Waypipe.h"

#include <string>

namespace {

const std::string kSocket = "waypipe";

} // namespace

Waypipe::Waypipe(const XServer& xServer, int scale)
    : NestedCompositor("waypipe", Sway::kWidth, Sway::kHeight, scale), sway(xServer, scale)
{
    const std::string folder = runtimeDir.Path();
    const std::string link = folder + "/link";
    client.emplace("waypipe client",
                   std::vector<std::string>{"waypipe", "--socket", link, "client"},
                   sway.Described().clientEnvironment, folder, link);
    running.emplace("waypipe server",
                    std::vector<std::string>{"waypipe", "--socket", link, "--display", kSocket,
                                             "server", "--", "sleep", "infinity"},
                    std::vector<std::string>{"XDG_RUNTIME_DIR=" + folder, "WAYLAND_DISPLAY"},
                    folder, folder + "/" + kSocket);
}

void Waypipe::Kill()
{
    running->Kill();
    client->Kill();
    sway.Kill();
}

Compositor Waypipe::Described() const
{
    // Windows still end up on sway, so its description holds but for the name and the environment,
    // which must lead programs to waypipe's socket.
    Compositor compositor = sway.Described();
    compositor.name = "sway through waypipe";
    compositor.clientEnvironment = Describe(compositor.name, kSocket).clientEnvironment;
    return compositor;
}
