// The start benchmark: from exec to the picture in a viewable window, and the peak resident
// memory of the whole run, for the program and for the floor, the least SDL needs to show a
// frame (FloorWindow.cpp), on a private Xvfb, and on native Wayland on a weston nested in
// it. Runs interleave the contenders in a shuffled order, so that the shared machine's noise
// falls on all alike; the medians are compared as ratios within the one run, each against
// the floor on its own display.
//   quorvath_start_bench [RUNS]    (default 10)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    // On Wayland (a weston nested in the Xvfb), not on X11.
    bool onWayland;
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

// Starts the contender with display's entries: DISPLAY, or WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR.
pid_t Start(const Contender& contender, const std::vector<std::string>& display)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            text.rfind("SDL_", 0) != 0 && text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), display.begin(), display.end());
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

// weston on the X server, drawing with pixman, its socket in a folder of its own; returns
// once it takes connections.
pid_t StartWeston(const std::string& display, const std::string& folder)
{
    const std::string socket = folder + "/wayland-bench";
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        execlp("weston", "weston", "--backend=x11-backend.so", "--socket=wayland-bench",
               "--width=900", "--height=700", "--idle-time=0", "--use-pixman",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    const auto start = Clock::now();
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool listens = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                                sizeof address) == 0;
        close(fd);
        if (listens) {
            // Its shell and panel need a moment more.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return pid;
        }
        if (Clock::now() - start > std::chrono::seconds(20) ||
            waitpid(pid, nullptr, WNOHANG) != 0) {
            std::fprintf(stderr, "weston did not start\n");
            std::exit(2);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Whether weston's output, its window on the X server, shows the scene's green anywhere:
// where weston places the window is its own choice.
bool OutputShowsThePicture(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        XImage* image = XGetImage(display, children[i], 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            continue;
        }
        // Read as the words they are (depth 24 in 32 bits a pixel): XGetPixel on each of
        // the output's pixels would take the CPU that the contenders want.
        for (int y = 0; y < image->height && !found; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                image->data + std::ptrdiff_t{y} * image->bytes_per_line);
            found = std::any_of(row, row + image->width, [](std::uint32_t pixel) {
                return (pixel & 0xFFFFFFU) == 0x00FF00U;
            });
        }
        XDestroyImage(image);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// On X11 the window is asked to close as a window manager does; on Wayland the program
// gets SIGTERM, which SDL turns into the same quit event.
bool RunOn(Contender& contender, Display* display, const std::vector<std::string>& where)
{
    const auto start = Clock::now();
    const pid_t pid = Start(contender, where);
    Window window = 0;
    bool shown = false;
    while (!shown && Clock::now() - start < std::chrono::seconds(20)) {
        if (contender.onWayland) {
            shown = OutputShowsThePicture(display);
        } else {
            window = ShowingThePicture(display);
            shown = window != 0;
        }
        if (!shown) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (window != 0) {
        AskToClose(display, window);
    } else if (shown) {
        kill(pid, SIGTERM);
    }
    int status = 0;
    rusage usage{};
    const auto closed = Clock::now();
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (!shown || Clock::now() - closed > std::chrono::seconds(10)) {
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: %s (%s %d)\n", contender.name,
                     !shown ? "no picture" : "did not exit with status 0 on the close",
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
    bool sound = false;
    if (contender.onWayland) {
        char folder[] = "/tmp/quorvath-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::exit(2);
        }
        const pid_t weston = StartWeston(name, folder);
        sound = RunOn(contender, display,
                      {"WAYLAND_DISPLAY=wayland-bench", "XDG_RUNTIME_DIR=" + std::string(folder)});
        kill(weston, SIGTERM);
        waitpid(weston, nullptr, 0);
        std::filesystem::remove_all(folder);
    } else {
        sound = RunOn(contender, display, {"DISPLAY=" + name});
    }
    XCloseDisplay(display);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return sound;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // Each display's floor comes first among its contenders. On Wayland, SDL 2.26's window
    // surface needs the texture framebuffer that the floor turns off for X11.
    std::vector<Contender> contenders = {
        {"SDL's floor: a window surface and one update", QUORVATH_FLOOR_WINDOW, false, {}, {}, {}},
        {"quorvath (SDL's software renderer on X11)", QUORVATH_EXECUTABLE, false, {}, {}, {}},
        {"quorvath through OpenGL (SDL_RENDER_DRIVER=opengl)",
         QUORVATH_EXECUTABLE,
         false,
         {"SDL_RENDER_DRIVER=opengl"},
         {},
         {}},
        {"Wayland: SDL's floor, a window surface and one update",
         QUORVATH_FLOOR_WINDOW,
         true,
         {"SDL_FRAMEBUFFER_ACCELERATION=1"},
         {},
         {}},
        {"Wayland: quorvath", QUORVATH_EXECUTABLE, true, {}, {}, {}},
        {"Wayland: quorvath with SDL's shaders (SDL_RENDER_OPENGL_SHADERS=1)",
         QUORVATH_EXECUTABLE,
         true,
         {"SDL_RENDER_OPENGL_SHADERS=1"},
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

    std::printf("%s; L1d %s; Xvfb at depth 24, weston 10 nested in it, medians of %d runs\n\n",
                ProcessorName().c_str(), CacheGeometry(1, "Data").c_str(), runs);
    std::printf("| program | exec to picture ms | / floor | peak RSS MB | / floor |\n");
    std::printf("|---|---|---|---|---|\n");
    double floorMs = 0;
    double floorMb = 0;
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const Contender& contender = contenders[i];
        const double ms = Median(contender.ms);
        const double mb = Median(contender.mb);
        if (i == 0 || contender.onWayland != contenders[i - 1].onWayland) {
            floorMs = ms;
            floorMb = mb;
        }
        std::printf("| %s | %.1f | %.2f | %.1f | %.2f |\n", contender.name, ms, ms / floorMs, mb,
                    mb / floorMb);
    }
    return 0;
}
