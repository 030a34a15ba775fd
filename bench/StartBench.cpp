// The start benchmark: from exec to the picture in a viewable window, and the peak resident
// memory of the whole run, for the program and for the floor, the least SDL needs to show a
// frame (FloorWindow.cpp), on a private Xvfb. Runs interleave the contenders in a shuffled
// order, so that the shared machine's noise falls on all alike; the medians are compared
// as ratios within the one run.
//   quorvath_start_bench [RUNS]    (default 10)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Machine.h"
#include "XClose.h"
#include "XStart.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Contender {
    const char* name;
    const char* program;
    // NAME=VALUE entries added to the environment.
    std::vector<std::string> env;
    std::vector<double> ms;
    std::vector<double> mb;
};

int IgnoreXErrors(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

pid_t Start(const Contender& contender, const std::string& display)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            text.rfind("SDL_", 0) != 0 && text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
            environment.push_back(text);
        }
    }
    environment.push_back("DISPLAY=" + display);
    // No session bus, and none started through the X server while SDL starts.
    environment.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
    environment.insert(environment.end(), contender.env.begin(), contender.env.end());
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        char* argv[] = {const_cast<char*>(contender.program), nullptr};
        execve(contender.program, argv, envp.data());
        _exit(127);
    }
    return pid;
}

// The viewable 640x480 window whose pixel (30, 0) shows the scene's green, or 0.
Window ShowingThePicture(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.width != 640 ||
            attributes.height != 480) {
            continue;
        }
        XImage* image = XGetImage(display, children[i], 30, 0, 1, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            if ((XGetPixel(image, 0, 0) & 0xFFFFFFUL) == 0x00FF00UL) {
                found = children[i];
            }
            XDestroyImage(image);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

bool RunOn(Contender& contender, Display* display, const std::string& name)
{
    const auto start = Clock::now();
    const pid_t pid = Start(contender, name);
    Window window = 0;
    while (window == 0 && Clock::now() - start < std::chrono::seconds(20)) {
        window = ShowingThePicture(display);
        if (window == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (window != 0) {
        AskToClose(display, window);
    }
    int status = 0;
    rusage usage{};
    const auto closed = Clock::now();
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (window == 0 || Clock::now() - closed > std::chrono::seconds(10)) {
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (window == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: %s (%s %d)\n", contender.name,
                     window == 0 ? "no picture" : "did not exit with status 0 on the close",
                     WIFSIGNALED(status) ? "signal" : "status",
                     WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return false;
    }
    contender.ms.push_back(ms);
    // ru_maxrss is in kilobytes.
    contender.mb.push_back(double(usage.ru_maxrss) / 1024.0);
    return true;
}

// One run on a server of its own, so that nothing of the run before (its windows, its
// client's slot) meets it: the milliseconds from exec to the picture, then the close and the
// peak resident memory in MB. False if the picture did not come or the run did not end with
// status 0.
bool Run(Contender& contender)
{
    pid_t xvfb = 0;
    const std::string name = StartXvfb(&xvfb, 30);
    if (name.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        std::exit(2);
    }
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "cannot connect to Xvfb on %s\n", name.c_str());
        std::exit(2);
    }
    const bool sound = RunOn(contender, display, name);
    XCloseDisplay(display);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return sound;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<Contender> contenders = {
        {"SDL's floor: a window surface and one update", QUORVATH_FLOOR_WINDOW, {}, {}, {}},
        {"quorvath (SDL's software renderer on X11)", QUORVATH_EXECUTABLE, {}, {}, {}},
        {"quorvath through OpenGL (SDL_RENDER_DRIVER=opengl)",
         QUORVATH_EXECUTABLE,
         {"SDL_RENDER_DRIVER=opengl"},
         {},
         {}},
    };
    XSetErrorHandler(IgnoreXErrors);
    std::mt19937 shuffle(1);
    std::vector<std::size_t> order(contenders.size());
    bool sound = true;
    for (int run = 0; run < runs && sound; ++run) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const std::size_t i : order) {
            sound = sound && Run(contenders[i]);
        }
    }
    if (!sound) {
        return 1;
    }

    std::printf("%s; L1d %s; Xvfb at depth 24, medians of %d runs\n\n", ProcessorName().c_str(),
                CacheGeometry(1, "Data").c_str(), runs);
    std::printf("| program | exec to picture ms | / floor | peak RSS MB | / floor |\n");
    std::printf("|---|---|---|---|---|\n");
    const double floorMs = Median(contenders[0].ms);
    const double floorMb = Median(contenders[0].mb);
    for (const Contender& contender : contenders) {
        const double ms = Median(contender.ms);
        const double mb = Median(contender.mb);
        std::printf("| %s | %.1f | %.2f | %.1f | %.2f |\n", contender.name, ms, ms / floorMs, mb,
                    mb / floorMb);
    }
    return 0;
}
