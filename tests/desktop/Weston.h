#pragma once

#include <string>
#include <vector>

#include "Compositor.h"
#include "XServer.h"

// A Wayland compositor for the test alone: weston with its x11 backend, showing its one
// output as a window of the given X server, with a socket in a private runtime folder.
// Weston and the clients it starts (panel, keyboard) are stopped together by process group.
// At a scale above 1 the output is that many device pixels to a point each way, as on a
// scaled laptop screen, and its X window that much larger than kOutputWidth x kOutputHeight.
class Weston : public NestedCompositor {
public:
    // Full: weston draws with GL, and the constructor waits until it listens and a moment
    // more for its shell and panel. Lean: weston draws with pixman, at a tenth of the CPU,
    // and the constructor returns once it listens. Several westons can share one X server.
    // Headless: weston's headless backend, with no window on the X server and no seat, as
    // on kiosks and remote sessions; the constructor returns once it listens.
    enum class Kind { Full, Lean, Headless };
    explicit Weston(const XServer& server, int scale = 1, Kind kind = Kind::Full);

    // What a client needs to find this compositor, as NAME=VALUE entries.
    std::vector<std::string> ClientEnvironment() const;
    // Weston leaves the title bar to the client, where libdecor's cairo plugin draws it; its
    // panel runs along the top.
    Compositor Described() const override;

private:
    std::string socket;
};
