#pragma once

#include <string>
#include <vector>

// What a test needs to know of a Wayland compositor, whichever it is: how a client finds
// it, the size of its output, and where the window's title bar is drawn on it. A test
// written against this runs on another compositor as one more row.
struct Compositor {
    std::string name;
    // What a client needs to find it, as NAME=VALUE entries.
    std::vector<std::string> clientEnvironment;
    // The output in points, and its device pixels to a point each way.
    int width = 0;
    int height = 0;
    int scale = 1;
    // The title bar above the picture, in points: its height, and the close button's
    // centre counted from the bar's right end and from its bottom.
    int titleBar = 0;
    int closeFromRight = 0;
    int closeFromBottom = 0;
    // A point of the output where the pointer, which the compositor draws into the
    // output, is out of the picture's way.
    int parkX = 0;
    int parkY = 0;
};
