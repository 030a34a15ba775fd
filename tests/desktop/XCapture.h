#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Image.h"
#include "XNames.h"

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
