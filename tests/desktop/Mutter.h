#pragma once

#include <string>

#include "Compositor.h"
#include "SessionBus.h"
#include "XServer.h"

// GNOME's compositor, mutter, for the test alone, on a D-Bus session bus of its own: nested,
// its one output a window of the given X server, Wayland only (no XWayland). At a scale
// above 1 the output is that many device pixels to a point each way.
class Mutter : public NestedCompositor {
public:
    explicit Mutter(const XServer& server, int scale = 1);

    // mutter leaves the title bar to the client, where libdecor's cairo plugin draws it, as
    // on weston.
    Compositor Described() const override;

private:
    SessionBus bus{runtimeDir.Path()};
    std::string socket;
};
