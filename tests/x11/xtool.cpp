// The X toolkit of the tests and the start benchmark, for the scripts:
//   xtool xvfb            starts Xvfb on a free display and prints "DISPLAY PID"
//   xtool close CAPTION   asks the viewable window of that caption on $DISPLAY to close, as
//                         a window manager does; exits 1 where there is none

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "XClose.h"
#include "XStart.h"

namespace {

// Xvfb starts in well under a second on an idle machine; this leaves room for a loaded one.
constexpr double kStartSeconds = 30;

int Close(const char* caption)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xtool: cannot open the display\n");
        return 1;
    }
    const Window window = FindCaptioned(display, caption);
    if (window != 0) {
        AskToClose(display, window);
    } else {
        std::fprintf(stderr, "xtool: no viewable window captioned %s\n", caption);
    }
    XCloseDisplay(display);
    return window != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "xvfb") == 0) {
        pid_t pid = 0;
        const std::string name = StartXvfb(&pid, kStartSeconds);
        if (name.empty()) {
            std::fprintf(stderr, "xtool: Xvfb did not start\n");
            return 1;
        }
        std::printf("%s %d\n", name.c_str(), int(pid));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        return Close(argv[2]);
    }
    std::fprintf(stderr, "usage: xtool xvfb | xtool close CAPTION\n");
    return 2;
}
