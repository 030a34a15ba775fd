#pragma once

#include "XNames.h"

// Input as a user makes it, through the XTEST extension, and the close a window manager
// sends when the user clicks the close button.
class XInput {
public:
    explicit XInput(_XDisplay* display) : display(display) {}

    void MoveMouse(XWindow window, int x, int y) const;
    void Click(unsigned button) const;
    void PressKey(const char* keysym) const;
    // count events at once, as fast as the server takes them: mouse motion over the
    // window with keys, clicks and wheel turns in between.
    void Storm(XWindow window, int count) const;
    void RequestClose(XWindow window) const;

private:
    _XDisplay* display;
};
