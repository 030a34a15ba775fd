#pragma once

#include <string>

#include "Image.h"
#include "Program.h"
#include "XServer.h"

// Where the program's picture is looked for.
enum class Where {
    // The one window a user sees (top-level, viewable, larger than 1x1), captioned
    // "Quorvath": a desktop without a window manager.
    OnlyWindow,
    // The viewable window captioned "Quorvath" at any depth, whatever else is there: a
    // window manager's frame around it, a compositor's window beside it.
    Captioned,
    // Anywhere in a compositor's output, which the X server shows as a window: the
    // picture is found in a capture of the whole screen.
    Output,
};

// How the picture must show: the scene enlarged to width x height device pixels by
// nearest neighbour, as a renderer enlarges it, pixel for pixel (640x480 is the scene
// itself). In a window the enlargement's ties may go either way; in an output the picture
// is found word for word, so only whole factors are.
struct Match {
    int width = 640;
    int height = 480;
};

// What the wait found: the window that shows the picture (the root, for an output), the
// capture it was found in, and where its top-left corner is in that capture.
struct Seen {
    XWindow window = 0;
    Image capture;
    int x = 0;
    int y = 0;
};

// Waits until the program has presented and its window is where says (for an output,
// until it has presented).
XWindow WaitForWindow(const XServer& server, Program& program, Where where = Where::OnlyWindow,
                      double seconds = 20);

// Waits until the program's picture shows where says, as match says. A window partly off
// the screen shows the part that is on it. Fails at once where the program ends first, and
// after seconds with the last capture saved as <test>-actual.ppm beside the picture it
// should have been, <test>-expected.ppm.
Seen WaitForPicture(const XServer& server, Program& program, Where where = Where::OnlyWindow,
                    Match match = {}, double seconds = 20);
