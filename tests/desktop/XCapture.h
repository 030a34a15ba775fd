#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Image.h"

// Xlib's own names stay out of the tests: its macros clash with GoogleTest's.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's name for a Display

using XWindow = unsigned long;

// What a window of an X server shows, captured with xwd, in the colours the screen shows:
// the part of it that is on the screen.
class XCapture {
public:
    // name and environment are how xwd reaches the server (ClientEnvironment).
    XCapture(_XDisplay* display, std::string name, std::vector<std::string> environment)
        : display(display), name(std::move(name)), environment(std::move(environment))
    {}

    Image Capture(XWindow window) const;
    // The same, or nothing where the window is not there yet: xwd finds it unmapped (as
    // while a window manager reparents it or Wine replaces it) or gone.
    std::optional<Image> CaptureIfThere(XWindow window) const;

private:
    _XDisplay* display;
    std::string name;
    std::vector<std::string> environment;
};
