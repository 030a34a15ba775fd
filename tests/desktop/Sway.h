#pragma once

#include <string>

#include "Compositor.h"
#include "XServer.h"

// sway for the test alone, with its stock configuration: wlroots' x11 backend shows its
// one output as a window of the given X server, drawn with pixman. sway refuses to run as
// root, so under root it runs as nobody, in a runtime folder of nobody's. At a scale above
// 1 the output is that many device pixels to a point each way.
class Sway : public NestedCompositor {
public:
    explicit Sway(const XServer& server, int scale = 1);

    // sway draws the title bar itself, with no close button: swaymsg kill closes the window,
    // as the stock configuration's Mod+Shift+q does.
    Compositor Described() const override;

    // sway centres a floating window in the height its bar leaves: where that height less
    // the window's is odd, the window sits half a point off, shown rounded, and the pointer
    // reads half a point off it. A point more than the others' output makes it even.
    static constexpr int kWidth = kOutputWidth;
    static constexpr int kHeight = kOutputHeight + 1;

private:
    std::string ipc;
};
