#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Desktop.h"

// The Windows build under Wine on a private Xvfb, in a Wine prefix of the test's own: what
// the tests of the program and of the installer run on. The X server starts with the
// fixture; the prefix, a copy of the build's, once StartWine is called.
class WineDesktop {
protected:
    explicit WineDesktop(int width = 1024, int height = 768) : server(width, height) {}

    void StartWine();
    Launch WineLaunch(const std::string& exe, std::vector<std::string> args = {}) const;
    // Waits until the one window a user sees is Quorvath's and shows the picture.
    // On a scaled desktop the picture fills width x height device pixels.
    XWindow WaitForPicture(Program& program, double seconds, int width = 640, int height = 480);

    XServer server;
    std::unique_ptr<WinePrefix> prefix;
};
