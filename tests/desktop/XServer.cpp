#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "Failure.h"
#include "Xwd.h"

namespace {

// An X server starts in well under a second on an idle machine; these leave room for a
// loaded one.
constexpr double kStartSeconds = 30;
constexpr double kStopSeconds = 5;
constexpr double kCaptureSeconds = 30;
// Enough for a few desktops' windows.
constexpr int kTreeLines = 200;

// A window can vanish between listing it and asking about it (SDL makes and destroys
// helper windows while it starts); Xlib's default handler would end the test for that.
int IgnoreXErrors(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The TCP ports the process listens on, of any address: its sockets' inodes found among
// the kernel's listening sockets.
std::vector<int> TcpPortsListenedOn(pid_t pid)
{
    std::set<std::string> sockets;
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) {
            sockets.insert(target.substr(8, target.size() - 9));
        }
    }
    std::vector<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid
            // timeout inode; 0A is LISTEN.
            std::istringstream fields(line);
            std::string slot;
            std::string local;
            std::string remote;
            std::string state;
            std::string skip;
            std::string inode;
            fields >> slot >> local >> remote >> state >> skip >> skip >> skip >> skip >> skip >>
                inode;
            if (state == "0A" && sockets.count(inode) != 0) {
                ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
            }
        }
    }
    return ports;
}

} // namespace

XServer::XServer(int width, int height, int depth) : XServer(width, height, depth, {}) {}

XServer::XServer(int width, int height, int depth, const std::vector<std::string>& options,
                 bool withCookies, XServerKind kind)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string screen = size + "x" + std::to_string(depth);
    SpawnOptions spawn;
    std::vector<std::string> command;
    switch (kind) {
    case XServerKind::Xvfb:
        command = {"Xvfb", "-screen", "0", screen};
        break;
    case XServerKind::Xephyr:
        host = std::make_unique<XServer>(width, height, 24);
        spawn.env = host->ClientEnvironment();
        command = {"Xephyr", "-screen", screen};
        break;
    case XServerKind::Xtigervnc:
        // Unless told otherwise it serves VNC on TCP port 5900 of every address.
        command = {"Xtigervnc", "-geometry", size, "-depth", std::to_string(depth)};
        command.insert(command.end(), {"-rfbport", "-1"});
        break;
    }
    const std::string program = command.front();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    command.insert(command.end(),
                   {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"});
    command.insert(command.end(), options.begin(), options.end());
    std::string cookie;
    if (withCookies) {
        cookies = std::make_unique<TempFolder>("cookies");
        std::random_device random;
        for (int i = 0; i < 32; ++i) {
            cookie += "0123456789abcdef"[random() % 16];
        }
        // Made empty first, so that xauth does not say it makes the file. The server takes
        // every cookie of the file, whatever display it is written for.
        std::ofstream(cookies->Path() + "/trusted").close();
        RunCommand({"xauth", "-q", "-f", cookies->Path() + "/trusted", "add", ":0", ".", cookie});
        command.insert(command.end(), {"-auth", cookies->Path() + "/trusted"});
    }
    // Quiet: the server's notes on missing fonts and keymaps are not the test's business.
    spawn.out = Stream::Null;
    spawn.err = Stream::Null;
    spawn.keepOpen = fds[1];
    process = Spawn(command, spawn);
    close(fds[1]);
    // The server writes the display number once it accepts connections.
    std::string number;
    ReadAll(&fds[0], kStartSeconds, &number);
    if (fds[0] >= 0) {
        close(fds[0]);
    }
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        Fail(program + " did not start: " + process.Ending());
    }
    name = ":" + number;
    // Tests reach only unix sockets and loopback; a server that listens on TCP could be
    // reached from any address.
    const std::vector<int> ports = TcpPortsListenedOn(process.Pid());
    if (!ports.empty()) {
        Fail(program + " listens on TCP port " + std::to_string(ports.front()));
    }
    if (withCookies) {
        RunCommand({"xauth", "-q", "-f", cookies->Path() + "/trusted", "add", name, ".", cookie});
        // The test's own connection shows the cookie; Xlib's default comes back after it.
        std::string bytes;
        for (std::size_t i = 0; i < cookie.size(); i += 2) {
            bytes.push_back(char(std::stoi(cookie.substr(i, 2), nullptr, 16)));
        }
        char protocol[] = "MIT-MAGIC-COOKIE-1";
        XSetAuthorization(protocol, int(sizeof protocol - 1), bytes.data(), int(bytes.size()));
    }
    XSetErrorHandler(IgnoreXErrors);
    display = XOpenDisplay(name.c_str());
    XSetAuthorization(nullptr, 0, nullptr, 0);
    if (display == nullptr) {
        Fail("cannot connect to " + program + " on " + name);
    }
    evidence =
        std::make_unique<Evidence>("the windows of " + program + " " + name, [this, program] {
            // Xlib ends the process when it loses its server, so that is asked first.
            return process.Running() ? WindowTree()
                                     : program + " has ended: " + process.Ending() + "\n";
        });
}

XServer::~XServer()
{
    evidence.reset();
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    process.Stop(SIGTERM, kStopSeconds);
}

std::vector<std::string> XServer::ClientEnvironment() const
{
    std::vector<std::string> environment = {"DISPLAY=" + name};
    if (cookies != nullptr) {
        environment.push_back("XAUTHORITY=" + cookies->Path() + "/trusted");
    }
    return environment;
}

std::string XServer::UntrustedCookies() const
{
    std::string file = cookies->Path() + "/untrusted";
    std::ofstream(file).close();
    // timeout 0: the cookie stays valid however long the test runs.
    RunCommand({"env", "XAUTHORITY=" + cookies->Path() + "/trusted", "xauth", "-q", "-f", file,
                "generate", name, ".", "untrusted", "timeout", "0"});
    return file;
}

XWindow XServer::Root() const
{
    return DefaultRootWindow(display);
}

std::vector<XWindow> XServer::ViewableWindows() const
{
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<XWindow> viewable;
    XSync(display, False);
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            viewable.push_back(children[i]);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return viewable;
}

std::string XServer::Caption(Window window) const
{
    char* text = nullptr;
    std::string caption;
    if (XFetchName(display, window, &text) != 0 && text != nullptr) {
        caption = text;
        XFree(text);
    }
    return caption;
}

Window XServer::Captioned(const std::string& caption) const
{
    std::vector<Window> pending = {DefaultRootWindow(display)};
    XSync(display, False);
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            // Nothing below an unmapped window is viewable either.
            continue;
        }
        if (Caption(window) == caption) {
            return window;
        }
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return 0;
}

void XServer::Position(Window window, int* x, int* y) const
{
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

bool XServer::Managed() const
{
    // Read, not tried: holding the redirect even for a moment could turn a window manager
    // that starts just then away.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

Window XServer::MapProbe() const
{
    XSetWindowAttributes set;
    set.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window probe =
        XCreateWindow(display, DefaultRootWindow(display), 10, 10, 20, 20, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel, &set);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = 10;
    hints.y = 10;
    hints.width = 20;
    hints.height = 20;
    XSetWMNormalHints(display, probe, &hints);
    XStoreName(display, probe, "quorvath-test-probe");
    XMapWindow(display, probe);
    XSync(display, False);
    return probe;
}

bool XServer::Framed(Window window) const
{
    return TopLevel(window) != window;
}

Window XServer::TopLevel(Window window) const
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            return window;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

void XServer::Destroy(Window window) const
{
    XDestroyWindow(display, window);
    XSync(display, False);
}

void XServer::Nudge() const
{
    const Atom atom = XInternAtom(display, "_QUORVATH_TEST_NUDGE", False);
    const unsigned char value = 0;
    XChangeProperty(display, DefaultRootWindow(display), atom, XA_CARDINAL, 8, PropModeReplace,
                    &value, 1);
    XSync(display, False);
}

std::vector<unsigned long> XServer::Cardinals(Window window, const char* property) const
{
    std::vector<unsigned long> values;
    const Atom atom = XInternAtom(display, property, False);
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, atom, offset, 65536, False, XA_CARDINAL, &type,
                               &format, &count, &left, &data) != Success) {
            break;
        }
        // Xlib hands 32-bit values over as longs, sign-extended.
        if (type == XA_CARDINAL && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                values.push_back(longs[i] & 0xFFFFFFFFUL);
            }
        }
        if (data != nullptr) {
            XFree(data);
        }
        if (type != XA_CARDINAL || format != 32 || left == 0) {
            break;
        }
        offset += long(count);
    }
    return values;
}

void XServer::Size(Window window, int* width, int* height) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    *width = attributes.width;
    *height = attributes.height;
}

Image XServer::Capture(Window window) const
{
    std::optional<Image> image = CaptureIfThere(window);
    if (!image) {
        Fail("xwd: window " + std::to_string(window) + " is not there");
    }
    return *image;
}

std::optional<Image> XServer::CaptureIfThere(Window window) const
{
    XSync(display, False);
    SpawnOptions options;
    options.env = ClientEnvironment();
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

std::string XServer::WindowTree() const
{
    XSync(display, False);
    std::string tree;
    struct Pending {
        Window window;
        int depth;
    };
    std::vector<Pending> pending = {{DefaultRootWindow(display), 0}};
    int lines = 0;
    while (!pending.empty() && lines < kTreeLines) {
        const Pending at = pending.back();
        pending.pop_back();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, at.window, &attributes) == 0) {
            continue;
        }
        const std::string caption = Caption(at.window);
        int x = 0;
        int y = 0;
        Position(at.window, &x, &y);
        const char* state = attributes.map_state == IsViewable     ? "viewable"
                            : attributes.map_state == IsUnviewable ? "unviewable"
                                                                   : "unmapped";
        tree += std::string(std::size_t(at.depth) * 2, ' ') + std::to_string(at.window) +
                (caption.empty() ? "" : " \"" + caption + "\"") + " at " + std::to_string(x) + "," +
                std::to_string(y) + " " + std::to_string(attributes.width) + "x" +
                std::to_string(attributes.height) + " depth " + std::to_string(attributes.depth) +
                " " + state + (attributes.c_class == InputOnly ? " input-only" : "") + "\n";
        ++lines;
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at.window, &root, &parent, &children, &count) == 0) {
            continue;
        }
        int unmapped = 0;
        // The topmost child is the last: listed first, as the screen shows them.
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes child{};
            if (XGetWindowAttributes(display, children[i], &child) != 0 &&
                child.map_state == IsUnmapped && Caption(children[i]).empty()) {
                ++unmapped;
            } else {
                pending.push_back({children[i], at.depth + 1});
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (unmapped > 0) {
            tree += std::string(std::size_t(at.depth + 1) * 2, ' ') + "and " +
                    std::to_string(unmapped) + " unmapped windows without a caption\n";
        }
    }
    return tree;
}

void XServer::MoveMouse(Window window, int x, int y) const
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}

void XServer::Click(unsigned button) const
{
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void XServer::PressKey(const char* keysym) const
{
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void XServer::Storm(Window window, int count) const
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym("x"));
    for (int i = 0; i < count; ++i) {
        switch (i % 8) {
        case 3:
            XTestFakeKeyEvent(display, key, i % 16 == 3 ? True : False, CurrentTime);
            break;
        case 5: // a turn of the wheel, up or down
            XTestFakeButtonEvent(display, i % 16 == 5 ? 5 : 4, True, CurrentTime);
            XTestFakeButtonEvent(display, i % 16 == 5 ? 5 : 4, False, CurrentTime);
            break;
        case 7:
            XTestFakeButtonEvent(display, 1, i % 16 == 7 ? True : False, CurrentTime);
            break;
        default:
            XTestFakeMotionEvent(display, -1, rootX + i % 640, rootY + (i / 640) % 480,
                                 CurrentTime);
        }
    }
    XSync(display, False);
}

void XServer::CoverAndUncover(Window window) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XSetWindowAttributes set;
    set.override_redirect = True;
    set.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window cover =
        XCreateWindow(display, DefaultRootWindow(display), attributes.x, attributes.y,
                      unsigned(attributes.width), unsigned(attributes.height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
    XMapRaised(display, cover);
    XSync(display, False);
    Pause(300);
    XDestroyWindow(display, cover);
    XSync(display, False);
    Pause(300);
}

void XServer::RequestClose(Window window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::vector<XWindow> XServer::SeenWindows() const
{
    std::vector<XWindow> seen;
    for (const XWindow window : ViewableWindows()) {
        int width = 0;
        int height = 0;
        Size(window, &width, &height);
        if (width > 1 || height > 1) {
            seen.push_back(window);
        }
    }
    return seen;
}

std::string XServer::WindowClass(Window window) const
{
    XClassHint hint{};
    std::string windowClass;
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_class != nullptr) {
            windowClass = hint.res_class;
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return windowClass;
}
