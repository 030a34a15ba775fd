#include "XCapture.h"

// GoogleTest's headers come before Xlib's, whose macros (None, Bool) break them.
#include "Failure.h"

#include <X11/Xlib.h>

#include <csignal>

#include "Spawn.h"
#include "Xwd.h"

namespace {

// xwd takes well under a second on an idle machine; this leaves room for a loaded one.
constexpr double kCaptureSeconds = 30;

} // namespace

Image XCapture::Capture(Window window) const
{
    std::optional<Image> image = CaptureIfThere(window);
    if (!image) {
        Fail("xwd: window " + std::to_string(window) + " is not there");
    }
    return *image;
}

std::optional<Image> XCapture::CaptureIfThere(Window window) const
{
    XSync(display, False);
    SpawnOptions options;
    options.env = environment;
    options.out = Stream::Piped;
    options.err = Stream::Piped;
    Process xwd =
        Spawn({"xwd", "-silent", "-display", name, "-id", std::to_string(window)}, options);
    std::string file;
    std::string errors;
    if (!xwd.Read(kCaptureSeconds, &file, &errors) || !xwd.WaitForEnd(kCaptureSeconds)) {
        xwd.Stop(SIGKILL);
        Fail("xwd took more than " + std::to_string(int(kCaptureSeconds)) + " s");
    }
    if (xwd.ExitCode() != 0) {
        // X's words for a window that is not viewable, or not a window any more.
        for (const char* notThere : {"BadMatch", "BadWindow", "BadDrawable"}) {
            if (errors.find(notThere) != std::string::npos) {
                return std::nullopt;
            }
        }
        Fail("xwd failed: " + xwd.Ending() + ": " + errors);
    }
    return ParseXwd(file, InstalledColours(display, window));
}
