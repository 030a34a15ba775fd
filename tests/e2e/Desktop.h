#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "Image.h"

// Xlib's own names stay out of the tests: its macros clash with GoogleTest's.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's name for a Display

using XWindow = unsigned long;

// A private X server: Xvfb, which picks a free display itself (-displayfd) and is
// stopped by its PID. The test talks to it through one Xlib connection.
class XServer {
public:
    // A screen of width x height pixels of the given depth.
    explicit XServer(int width = 1024, int height = 768, int depth = 24);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Name() const { return name; }
    XWindow Root() const;

    // The top-level windows that are mapped and viewable.
    std::vector<XWindow> ViewableWindows() const;
    std::string Caption(XWindow window) const;
    // The window of that caption, at any depth below the root (a window manager puts each
    // client window into a frame of its own), or 0.
    XWindow Captioned(const std::string& caption) const;
    // Where the window's top-left corner is on the screen.
    void Position(XWindow window, int* x, int* y) const;
    // Whether a client holds the root's SubstructureRedirect, as a window manager does.
    bool Managed() const;
    // A property of 32-bit values, such as _NET_WM_ICON; empty when the window has none.
    std::vector<unsigned long> Cardinals(XWindow window, const char* property) const;
    void Size(XWindow window, int* width, int* height) const;
    // What the window shows, captured with xwd, in the colours the screen shows.
    Image Capture(XWindow window) const;

    // Input as a user makes it, through the XTEST extension.
    void MoveMouse(XWindow window, int x, int y) const;
    void Click(unsigned button) const;
    void PressKey(const char* keysym) const;
    // count events at once, as fast as the server takes them: mouse motion over the
    // window with keys, clicks and wheel turns in between.
    void Storm(XWindow window, int count) const;
    // Maps a window over the given one, then takes it away again.
    void CoverAndUncover(XWindow window) const;
    // What a window manager sends when the user clicks the close button.
    void RequestClose(XWindow window) const;
    // The viewable top-level windows a user can see: Wine keeps 1x1 helper windows of its
    // own mapped as well.
    std::vector<XWindow> SeenWindows() const;
    // The class half of WM_CLASS, which desktops match with a desktop entry's StartupWMClass.
    std::string WindowClass(XWindow window) const;

private:
    pid_t pid = -1;
    std::string name;
    _XDisplay* display = nullptr;
};

// A window manager on the server for the test alone (openbox or twm, say), started with a
// home of its own and stopped by its PID. Returns once it manages the screen.
class WindowManager {
public:
    WindowManager(const XServer& server, const std::string& program);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid = -1;
    std::string home;
};

// A Wayland compositor for the test alone: weston with its x11 backend, showing its one
// output as a window of the given X server, with a socket in a private runtime folder.
// Weston and the clients it starts (panel, keyboard) are stopped together by process group.
// At a scale above 1 the output is that many device pixels to a point each way, as on a
// scaled laptop screen, and its X window that much larger than kWidth x kHeight.
class Weston {
public:
    // Full: weston draws with GL, and the constructor waits until it listens and a moment
    // more for its shell and panel. Lean: weston draws with pixman, at a tenth of the CPU,
    // and the constructor returns once it listens. Several westons can share one X server.
    enum class Kind { Full, Lean };
    explicit Weston(const XServer& server, int scale = 1, Kind kind = Kind::Full);
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // What a client needs to find this compositor, as NAME=VALUE entries.
    std::vector<std::string> ClientEnvironment() const;
    // The compositor dies at once, as in a crash: weston and its clients, with SIGKILL.
    void Kill();

    static constexpr int kWidth = 900;
    static constexpr int kHeight = 700;

private:
    pid_t pid = -1;
    std::string runtimeDir;
    std::string socket;
};

// How to start the program: its arguments, NAME=VALUE environment entries that add to or
// replace the test's own, a
// command (by its full path) that runs it, such as valgrind, and what its stdout is.
struct Launch {
    enum class Stdout { Captured, Closed, Full, File };
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<std::string> wrapper;
    Stdout out = Stdout::Captured;
    // Where Stdout::File writes.
    std::string outFile;
    // stderr captured with stdout, where stdout is captured.
    bool captureStderr = false;
    // Another program than the Linux build's, such as the Windows one under Wine; the SDL
    // spy is then left out.
    std::string program;
};

// The real quorvath executable, with the SDL spy preloaded so its SDL calls can be counted.
// DISPLAY is set to the server's when there is one.
class Program {
public:
    explicit Program(const XServer* server, const Launch& launch = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid; }
    bool Running();
    // Waits up to seconds for the exit (ten times as long for a program under an
    // emulator); returns the exit code, or -1 if it did not exit in time or died of a
    // signal.
    int WaitForExit(double seconds);
    // Everything the program wrote on stdout; call after it has ended.
    std::string Output();
    // The spy's lines for calls whose text starts with prefix.
    std::vector<std::string> SdlCalls(const std::string& prefix) const;
    // Waits until the program has presented and shows exactly one viewable window.
    XWindow WaitForPicture(const XServer& server, double seconds = 20);
    // Waits until the program has taken every event sent to it and shown what they call
    // for: its last SDL call is a poll that found the queue empty, and it has made no call
    // for quiet seconds since. Fails after seconds.
    void WaitUntilIdle(double quiet = 0.2, double seconds = 20) const;

private:
    pid_t pid = -1;
    int outPipe = -1;
    std::string spyLog;
    bool ended = false;
    int status = 0;
};

// A Wine prefix for the test alone: a full copy of the one the build set up, since Wine
// writes a registry file in place when it has more than one link, so a prefix shared
// through hard links would take every test's changes. Stopped with its wineserver when
// the test ends.
class WinePrefix {
public:
    explicit WinePrefix(const std::string& original);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::string& Path() const { return path; }
    // WINEPREFIX, quiet Wine, a UTF-8 locale, in which Wine reads the command line, and no
    // winemenubuilder, which would copy the prefix's shortcuts into the user's own menus.
    std::vector<std::string> Environment() const;
    // Runs a Windows program under Wine in this prefix and waits until it and every program
    // it started have ended, with the registry saved; fails unless it exits with 0.
    void Run(const std::vector<std::string>& command) const;

private:
    std::string path;
};

// Unpacks a ZIP archive, or a Debian package (.deb, .ddeb) as dpkg-deb -x does, into a folder of
// the test's own, removed when the test ends.
class Unpacked {
public:
    explicit Unpacked(const std::string& archive);
    ~Unpacked();
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;

    const std::string& Folder() const { return folder; }

private:
    std::string folder;
};

// Skips the calling test where it is to start a cross build's program (named by
// QUORVATH_TEST_CROSS_BUILD) that is not there: call it from the test's SetUp.
void SkipWithoutTheProgram();

// Runs a command without a shell and returns its stdout; fails unless it exits with 0.
std::string RunCommand(const std::vector<std::string>& command);

// Waits until the one window a user sees is captioned "Quorvath" and shows every pixel of
// the scene, for programs that run without the SDL spy; a test failure and 0 if it does
// not come in time.
XWindow WaitForScene(const XServer& server, Program& program, double seconds);

// SDL's own error text for a failure, as the test program's own SDL produces it.
std::string SdlErrorOf(const std::function<void()>& failingCalls);
