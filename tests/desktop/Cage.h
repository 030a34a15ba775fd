#pragma once

#include "Compositor.h"
#include "XServer.h"

// cage, the kiosk compositor, for the test alone, as it starts by default (without -d, so
// that it leaves decorations to the client): wlroots' x11 backend shows its one output as a
// window of the given X server, drawn with pixman. cage refuses to run as root, so under
// root it runs as nobody, in a runtime folder of nobody's. It cannot scale its output.
class Cage : public NestedCompositor {
public:
    explicit Cage(const XServer& server);

    // cage shows each window at the output's top-left corner with no title bar, and offers
    // no way to close one: a kiosk's application runs for the whole session.
    Compositor Described() const override;

    // The size of wlroots' x11 output.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
};
