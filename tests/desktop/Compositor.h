#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CompositorProcess.h"
#include "TempFolder.h"
#include "XServer.h"

// What a test needs to know of a Wayland compositor, whichever it is: how a client finds
// it, the size of its output, and where the window's title bar is drawn on it.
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
    // A shell command that closes the window the way the compositor's user does, where it
    // draws no close button (sway's swaymsg kill); empty where the button is clicked, or
    // where there is neither (no title bar).
    std::string closeCommand;
    // A shell command that asks the compositor to maximize the window, where its title bar
    // offers that; empty elsewhere.
    std::string maximizeCommand;
    // Why a sanitized program cannot be tested on it with the X server offered as well;
    // empty where it can.
    std::string notSanitizedBesideX;
};

// The size of a compositor's output in points, where it has no reason for another.
constexpr int kOutputWidth = 900;
constexpr int kOutputHeight = 700;

// A Wayland compositor running for one test, its output shown as a window of the test's
// X server, in a runtime folder of its own.
class NestedCompositor {
public:
    virtual ~NestedCompositor() = default;
    NestedCompositor(const NestedCompositor&) = delete;
    NestedCompositor& operator=(const NestedCompositor&) = delete;

    // This compositor as the tests see it.
    virtual Compositor Described() const = 0;
    // It dies at once, as in a crash, with whatever it started; a bus of its own stays.
    virtual void Kill();

protected:
    // what names the runtime folder; the output is width x height points at scale.
    NestedCompositor(const std::string& what, int width, int height, int scale);

    // The description of this compositor, on socket in its runtime folder, with the pointer
    // parked at its output's bottom-right corner; the rest is each compositor's own.
    Compositor Describe(const std::string& name, const std::string& socket) const;

    const int width;
    const int height;
    const int scale;
    TempFolder runtimeDir;
    // The process the program talks to, which Kill ends.
    std::optional<CompositorProcess> running;
};

// A compositor the Wayland tests run on: its name, the size of its output in points (the
// X server is made with room for it), how to start one at a scale, and whether it can be
// scaled. Every test of the Wayland fixture runs on each.
struct CompositorKind {
    const char* name;
    int width;
    int height;
    std::unique_ptr<NestedCompositor> (*start)(const XServer& server, int scale);
    bool scales = true;
};

// Its name, in GoogleTest's messages.
void PrintTo(const CompositorKind& kind, std::ostream* os);

// All of them: a compositor more is a row more.
const std::vector<CompositorKind>& Compositors();
