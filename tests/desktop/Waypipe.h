#pragma once

#include <optional>

#include "Compositor.h"
#include "CompositorProcess.h"
#include "Sway.h"
#include "XServer.h"

// waypipe in front of a sway of its own, as over ssh but on one machine: waypipe's client
// end talks to sway, its server end offers a Wayland socket to the program, and the two
// talk over a unix socket. waypipe's server end runs one command of its own, which here
// only keeps it open; it takes the program as another client.
class Waypipe : public NestedCompositor {
public:
    explicit Waypipe(const XServer& server, int scale = 1);

    // sway's, reached through waypipe's socket.
    Compositor Described() const override;
    // Both ends of waypipe and sway, with SIGKILL.
    void Kill() override;

private:
    Sway sway;
    // waypipe's client end; its server end, which the program talks to, is running.
    std::optional<CompositorProcess> client;
};
