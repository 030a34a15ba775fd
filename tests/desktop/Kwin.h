#pragma once

#include <string>

#include "Compositor.h"
#include "SessionBus.h"
#include "XServer.h"

// KDE's kwin_wayland for the test alone, on a D-Bus session bus of its own: its windowed
// backend shows its one output as a window of the given X server. /usr/bin/kwin_wayland
// carries a file capability (CAP_SYS_RESOURCE) that a sandbox may refuse to exec; a plain
// copy of it runs anywhere. At a scale above 1 the output is that many device pixels to a
// point each way.
class Kwin : public NestedCompositor {
public:
    explicit Kwin(const XServer& server, int scale = 1);

    // KWin draws the title bar (Breeze), with its close button; a KWin script, loaded
    // through D-Bus as a user's would be, asks it to maximize the window.
    Compositor Described() const override;

private:
    SessionBus bus{runtimeDir.Path()};
    std::string socket;
};
