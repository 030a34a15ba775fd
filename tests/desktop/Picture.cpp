/*
 * Waits until the program under test shows its window, or its scene, on the test's X server. Both
 * waits give Program::WaitUntil a look to repeat until it succeeds, the time is up or the program
 * ends. A look checks for a present first and then finds the window anew; WaitForPicture goes on
 * to capture it and compare the capture with the enlarged scene, or to search a compositor's whole
 * output for it. The string why carries the reason of the last failed look into the failure
 * message.
 */
#include "Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "ScenePicture.h"

namespace {

const std::string kCaption = "Quorvath";

// A capture takes tens of milliseconds: between them the program and the window manager
// get the CPU.
constexpr int kCaptureGapMs = 50;

std::string Describe(Where where)
{
    switch (where) {
    case Where::OnlyWindow:
        return "the only window a user sees";
    case Where::Captioned:
        return "the window captioned " + kCaption;
    case Where::Output:
        return "the compositor's output";
    }
    return "";
}

// The running test's name, fit for a file's: Suite.Name-Parameter.
std::string TestName()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "picture";
    // A parameterised test has slashes in its name, which would read as folders in a path:
    // Wayland/Shows.Picture/2 becomes Wayland-Shows.Picture-2.
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// The window where says, or 0 with why.
XWindow Find(const XServer& server, Where where, std::string* why)
{
    switch (where) {
    case Where::OnlyWindow: {
        // None and several fail alike, and the caption is checked only once a single window is
        // left, so a stray second window fails the look even beside the right one.
        const std::vector<XWindow> seen = server.SeenWindows();
        if (seen.size() != 1) {
            *why = std::to_string(seen.size()) + " windows a user sees";
            return 0;
        }
        const std::string caption = server.Caption(seen[0]);
        if (caption != kCaption) {
            *why = "the one window a user sees is captioned \"" + caption + "\"";
            return 0;
        }
        return seen[0];
    }
    case Where::Captioned: {
        const XWindow window = server.Captioned(kCaption);
        if (window == 0) {
            *why = "no viewable window captioned " + kCaption;
        }
        return window;
    }
    case Where::Output:
        return server.Root();
    }
    return 0;
}

// Whether the window's capture shows the picture enlarged as match says: all of it, or
// where the window is partly off the screen, the part on it, as xwd takes that part.
bool Shows(const XServer& server, XWindow window, const Image& shown, const Match& match,
           Image* expected, std::string* why)
{
    const Image scene = ScenePicture();
    *expected = Enlarged(scene, match.width, match.height);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    server.Position(window, &x, &y);
    server.Size(window, &width, &height);
    server.Size(server.Root(), &screenWidth, &screenHeight);
    // A window still on its way to its size fails this look only; the wait looks again.
    if (width != match.width || height != match.height) {
        *why = "the window is " + std::to_string(width) + "x" + std::to_string(height) + ", not " +
               std::to_string(match.width) + "x" + std::to_string(match.height);
        return false;
    }
    // The part on the screen, in the window's own coordinates: a 640x480 window at x = -100 on a
    // screen 1024 wide gives left 100 and right 640, so a crop 540 wide.
    const int left = std::max(0, -x);
    const int top = std::max(0, -y);
    const int right = std::min(width, screenWidth - x);
    const int bottom = std::min(height, screenHeight - y);
    if (right <= left || bottom <= top) {
        *why = "the window is off the screen";
        return false;
    }
    *why = "the capture differs";
    // Only a whole window goes to ShowsEnlargement; a cropped one must equal Enlarged's result
    // word for word.
    if (left == 0 && top == 0 && right == width && bottom == height) {
        return ShowsEnlargement(shown, scene, match.width, match.height);
    }
    *expected = expected->Crop(left, top, right - left, bottom - top);
    return shown.width == expected->width && shown.height == expected->height &&
           shown.words == expected->words;
}

} // namespace

XWindow WaitForWindow(const XServer& server, Program& program, Where where, double seconds)
{
    XWindow window = 0;
    std::string why = "no present yet";
    program.WaitUntil(
        "window for the picture in " + Describe(where), seconds,
        [&] {
            // A program started without the spy counts as having presented from the start, so then
            // the window alone decides.
            if (!program.Presented()) {
                return false;
            }
            window = Find(server, where, &why);
            return window != 0;
        },
        [&] { return why; });
    return window;
}

Seen WaitForPicture(const XServer& server, Program& program, Where where, Match match,
                    double seconds)
{
    Seen seen;
    // Outlives the looks: a later look that finds no window leaves the earlier capture here, so a
    // failure can still save it.
    std::optional<Image> last;
    // An output is searched for this whole picture; for a window, Shows replaces it with the part
    // it compared, which is then what a failure saves.
    Image expected = Enlarged(ScenePicture(), match.width, match.height);
    std::string why = "no present yet";
    const std::string name = TestName();
    program.WaitUntil(
        "picture in " + Describe(where), seconds,
        [&] {
            // The present first, then the window: SDL maps a first window and replaces it
            // with one for its renderer before the first present, and a slow program (one
            // under an emulator) can do that between two looks.
            if (!program.Presented()) {
                return false;
            }
            seen.window = Find(server, where, &why);
            if (seen.window == 0) {
                return false;
            }
            // The window can go between Find and the capture, which costs one look and not the
            // test.
            std::optional<Image> shown = server.CaptureIfThere(seen.window);
            if (!shown) {
                why = "xwd found window " + std::to_string(seen.window) + " unmapped or gone";
                return false;
            }
            last = shown;
            // Stands for an output only, since Shows writes its own reason for a window.
            why = "the picture is nowhere in the output";
            const bool there = where == Where::Output
                                   ? shown->Find(expected, &seen.x, &seen.y)
                                   : Shows(server, seen.window, *shown, match, &expected, &why);
            if (!there) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kCaptureGapMs));
            }
            return there;
        },
        [&] {
            if (!last) {
                return why;
            }
            last->SavePpm(name + "-actual.ppm");
            expected.SavePpm(name + "-expected.ppm");
            return why + "; saved " + name + "-actual.ppm and " + name + "-expected.ppm";
        });
    // The look succeeds only after it has stored its capture, so last holds the one that matched.
    seen.capture = *last;
    return seen;
}
