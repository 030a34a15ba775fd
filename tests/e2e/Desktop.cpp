/*
 * Runs the program under test on displays of its own and watches it from outside. An XServer comes
 * first: it starts Xvfb and keeps the Xlib connection that serves captures and fake input, and a
 * WindowManager or Weston can then run on its display. Program starts its child with a rebuilt
 * environment and a log for a preloaded SDL spy, and its waits read that log, one of them together
 * with the server's windows. The objects own processes and temporary folders and clear them in
 * their destructors, so whatever uses a server is declared after it.
 */
#include "Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ChildProcess.h"
#include "SanitizerOptions.h"
#include "ScenePicture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Being noreturn, it lets a function that must return a value end in a call to it, as
// Program::WaitForPicture does.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// Children die with the test, so that none outlives a crashed test holding its pipes open.
void DieWithParent()
{
    // The setting survives exec but is not passed on by fork, so it has to be made in the child,
    // between fork and exec. What that child starts in turn is not covered, which is why Weston
    // also gets a process group.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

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

std::uint32_t BigEndian(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The distance of the mask's lowest set bit from bit 0: 0x07E0 gives 5. A zero mask has no such
// bit and gives 0, rather than looping for ever.
int Shift(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1U) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// What each value of one colour channel shows as, 0 to 255.
struct ChannelColours {
    std::uint32_t mask = 0;
    std::vector<std::uint32_t> shown;

    std::uint32_t Of(std::uint32_t pixel) const
    {
        // With a green mask of 0x07E0, the pixel 0x07E0 gives 0x07E0 >> 5 = 63, the last of 64
        // entries. A value past the table shows as 0.
        const std::uint32_t value = (pixel & mask) >> Shift(mask);
        return value < shown.size() ? shown[value] : 0;
    }
};

// The colours as the screen shows them: every value of each channel through the colormap
// that the server has installed, which a window manager may have made the window's own.
std::vector<ChannelColours> InstalledColours(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int count = 0;
    Colormap* installed = XListInstalledColormaps(display, window, &count);
    // What is on the screen goes through the installed map, even when the window names another.
    // The window's own map is used only where the server lists none.
    const Colormap colormap =
        installed != nullptr && count > 0 ? installed[0] : attributes.colormap;
    if (installed != nullptr) {
        XFree(installed);
    }
    const unsigned long masks[3] = {attributes.visual->red_mask, attributes.visual->green_mask,
                                    attributes.visual->blue_mask};
    std::vector<ChannelColours> channels(3);
    for (int c = 0; c < 3; ++c) {
        channels[c].mask = std::uint32_t(masks[c]);
        // A channel has one value more than its shifted mask: 0x07E0 >> 5 is 63, so 64 values are
        // asked for in one request.
        const std::uint32_t values = (channels[c].mask >> Shift(channels[c].mask)) + 1;
        std::vector<XColor> colours(values);
        for (std::uint32_t v = 0; v < values; ++v) {
            // Only this channel's bits are set and the others stay 0, so of each answer only this
            // channel's component is of use below.
            colours[v].pixel = v << Shift(channels[c].mask);
        }
        XQueryColors(display, colormap, colours.data(), int(values));
        for (const XColor& colour : colours) {
            const unsigned short shown[3] = {colour.red, colour.green, colour.blue};
            // XColor holds 16 bits a channel; the upper byte is the value from 0 to 255, so 0x8080
            // becomes 128.
            channels[c].shown.push_back(shown[c] >> 8U);
        }
    }
    return channels;
}

// An XWD file: a big-endian header, the window's name, a colour map, then the pixels, of
// 16 or 32 bits each.
Image ParseXwd(const std::string& file, const std::vector<ChannelColours>& colours)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    // The fields read below end at byte 80, so this check has to come before the first of them.
    if (file.size() < 100) {
        Fail("xwd wrote no image");
    }
    auto field = [&](int i) { return BigEndian(bytes + std::ptrdiff_t{4} * i); };
    const std::uint32_t headerSize = field(0);
    const std::uint32_t format = field(2);
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byteOrder = field(7);
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t colourEntries = field(19);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 16)) {
        Fail("xwd: not a 16 or 32-bit ZPixmap");
    }
    // The header size takes in the window's name. With a header of 112 bytes and 256 colours, the
    // pixels start at 112 + 256 * 12 = 3184.
    const std::size_t start = headerSize + std::size_t{colourEntries} * 12;
    if (file.size() < start + std::size_t{bytesPerLine} * height) {
        Fail("xwd: short file");
    }
    const std::size_t size = bitsPerPixel / 8;
    Image image(int(width), int(height), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are bytesPerLine apart, not width * size, because a row can end in padding.
            const unsigned char* p = bytes + start + std::size_t{y} * bytesPerLine + size * x;
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < size; ++i) {
                // Puts the most significant byte first whatever the file's order: the LSBFirst
                // bytes 1F F8 are read as F8, then 1F, and make 0xF81F.
                const std::size_t at = byteOrder == LSBFirst ? size - 1 - i : i;
                pixel = pixel << 8 | p[at];
            }
            // Each channel is 0 to 255 by now, so the three fit side by side below an alpha that
            // is always opaque.
            image.At(int(x), int(y)) = 0xFF000000U | colours[0].Of(pixel) << 16 |
                                       colours[1].Of(pixel) << 8 | colours[2].Of(pixel);
        }
    }
    return image;
}

// Reads until every holder of the pipe's write end has closed it, so the caller must close its own
// copy first or this never returns. A read error ends it like the end of the data, with what was
// read so far.
std::string ReadAll(int fd)
{
    std::string text;
    char chunk[65536];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, std::size_t(n));
    }
    return text;
}

// The C view of a list of strings, ending in a null pointer, for exec.
std::vector<char*> CStrings(const std::vector<std::string>& strings)
{
    // The pointers lead into the caller's strings, which therefore have to stay alive and
    // unchanged until exec has copied them.
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The Linux program the tests start: this build's own, or a cross build's under its
// emulator (an ARM build's under qemu-user) where QUORVATH_TEST_CROSS_BUILD names that
// build's folder. Its file emulated-program says how, one word a line: the program, its
// SDL spy, then the emulator's command.
struct LinuxProgram {
    std::string executable = QUORVATH_EXECUTABLE;
    std::string spy = QUORVATH_SPY_MODULE;
    // Empty for this build's own program, and that is how the rest of the file tells a native run
    // from an emulated one.
    std::vector<std::string> emulator;
    // The file that was looked for and not found, or empty. It is kept rather than thrown so that
    // SkipWithoutTheProgram can turn it into a skip.
    std::string missing;
};

// How much longer the program may take to exit under an emulator: from the window
// manager's close to the exit took 0.3 to 1.0 s under qemu-user on two idle cores, against
// 0.14 to 0.2 s natively, and a loaded machine stretches that further.
constexpr double kEmulatedSlowdown = 10;

const LinuxProgram& ProgramUnderTest()
{
    // Worked out on the first call and kept for the whole run, so a later change of the
    // environment variable has no effect.
    static const LinuxProgram program = [] {
        LinuxProgram made;
        const char* build = std::getenv("QUORVATH_TEST_CROSS_BUILD");
        if (build == nullptr) {
            return made;
        }
        const std::string description = std::string(build) + "/emulated-program";
        std::ifstream file(description);
        std::vector<std::string> words;
        for (std::string line; std::getline(file, line);) {
            words.push_back(line);
        }
        // The program, the spy and at least one word of emulator command are needed. A file that
        // cannot be opened gives no words and ends here too.
        if (words.size() < 3) {
            made.missing = description;
            return made;
        }
        made.executable = words[0];
        made.spy = words[1];
        made.emulator.assign(words.begin() + 2, words.end());
        for (const std::string& needed : {made.executable, made.spy, made.emulator[0]}) {
            if (access(needed.c_str(), R_OK) != 0) {
                made.missing = needed;
            }
        }
        return made;
    }();
    return program;
}

} // namespace

// The skip returns from this function only. Called from a fixture's SetUp it keeps the test from
// running; called from a test's body, the body goes on.
void SkipWithoutTheProgram()
{
    const std::string& missing = ProgramUnderTest().missing;
    if (!missing.empty()) {
        GTEST_SKIP() << "no " << missing << ": scripts/test arm makes the ARM builds";
    }
}

// Runs the command, found through PATH, and returns what it wrote to stdout; its stderr stays the
// test's own. An exit code other than 0, death by a signal and a command that cannot be started
// (127) all throw.
std::string RunCommand(const std::vector<std::string>& command)
{
    int out[2];
    if (pipe(out) != 0) {
        Fail("pipe");
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv = CStrings(command);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // As long as the parent held this end, ReadAll would never see the end of the output.
    close(out[1]);
    // Reading comes before waiting: a child with more output than the pipe holds would block in
    // its write while the parent waited for it to exit.
    std::string text = ReadAll(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail(command[0] + " failed");
    }
    return text;
}

XServer::XServer(int width, int height, int depth)
{
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    int fds[2];
    if (pipe(fds) != 0) {
        Fail("pipe");
    }
    pid = fork();
    if (pid == 0) {
        DieWithParent();
        close(fds[0]);
        // Xvfb inherits the pipe's write end through exec and is told its number, so this end must
        // stay open in the child.
        const std::string fd = std::to_string(fds[1]);
        // Quiet: Xvfb's notes on missing fonts and keymaps are not the test's business.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, the read below ends when Xvfb closes its own, or when it dies
    // without a number, which leaves the text empty.
    close(fds[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number = ReadAll(fds[0]);
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        Fail("Xvfb did not start");
    }
    name = ":" + number;
    // The handler holds for the whole process, not for one connection, so it covers each XServer
    // the test makes.
    XSetErrorHandler(IgnoreXErrors);
    display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        Fail("cannot connect to Xvfb on " + name);
    }
}

XServer::~XServer()
{
    // The connection is closed while the server still lives: Xlib ends the whole process when it
    // finds a connection broken.
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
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
        // A window that went after the listing gives 0 here and is left out. The list keeps the
        // order of XQueryTree, from the bottom of the stack to the top.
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
    // Reads WM_NAME. A window without one, or one that is gone, gives an empty caption.
    if (XFetchName(display, window, &text) != 0 && text != nullptr) {
        caption = text;
        XFree(text);
    }
    return caption;
}

Window XServer::Captioned(const std::string& caption) const
{
    // Searches the tree with a stack instead of recursion, starting with the root itself. The last
    // child is taken first, so of two siblings with the same caption the upper one is found.
    std::vector<Window> pending = {DefaultRootWindow(display)};
    XSync(display, False);
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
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
    // Asks where the window's own point 0,0 lies in the root, which also holds when a frame is its
    // parent; x and y in its attributes would count from that frame.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

bool XServer::Managed() const
{
    // Read, not tried: holding the redirect even for a moment could turn a window manager
    // that starts just then away.
    XWindowAttributes attributes{};
    // all_event_masks joins what all clients have selected, so another client's redirect shows
    // here. The server grants that one to a single client at a time.
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

std::vector<unsigned long> XServer::Cardinals(Window window, const char* property) const
{
    std::vector<unsigned long> values;
    const Atom atom = XInternAtom(display, property, False);
    // Counts in 32-bit units, as the request does. A property of 70000 values comes in two reads:
    // 65536 from offset 0, then 4464 from offset 65536.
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
                // On a 64-bit machine 0xFF102030 arrives as 0xFFFFFFFFFF102030; the mask takes the
                // added bits off again.
                values.push_back(longs[i] & 0xFFFFFFFFUL);
            }
        }
        if (data != nullptr) {
            XFree(data);
        }
        // The type is tested as well as the rest: a property of another type returns no values but
        // still reports its size in left, and the loop would ask for the same offset for ever.
        if (type != XA_CARDINAL || format != 32 || left == 0) {
            break;
        }
        offset += long(count);
    }
    return values;
}

void XServer::Size(Window window, int* width, int* height) const
{
    // Zeroed first, so that a window that is gone measures 0 x 0, which SeenWindows leaves out.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    *width = attributes.width;
    *height = attributes.height;
}

Image XServer::Capture(Window window) const
{
    // xwd looks through a connection of its own, so the requests still queued on this one have to
    // reach the server first. The capture throws when xwd fails, as it does for a window that has
    // gone.
    XSync(display, False);
    return ParseXwd(RunCommand({"xwd", "-silent", "-display", name, "-id", std::to_string(window)}),
                    InstalledColours(display, window));
}

void XServer::MoveMouse(Window window, int x, int y) const
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    // XTEST moves the pointer in screen coordinates, so the window's point is translated first.
    // The -1 stands for the screen the pointer is on.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}

void XServer::Click(unsigned button) const
{
    // The click lands wherever the pointer is, so MoveMouse comes first. The last argument of
    // these calls is a delay in milliseconds, and CurrentTime is 0: no delay.
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void XServer::PressKey(const char* keysym) const
{
    // A keysym is reduced to the key that carries it, and Shift is not pressed along with it: "A"
    // presses the same key as "a".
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
        // Of every 8 events 5 are motion. Key and left button go down in one round of 8 and up in
        // the next: the key at i = 3 and 11, the button at 7 and 15. The pointer can therefore
        // move with both held.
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
            // Sweeps an area of 640 x 480 from the window's corner, a row at a time: i = 1000 is
            // 360 to the right and 1 down.
            XTestFakeMotionEvent(display, -1, rootX + i % 640, rootY + (i / 640) % 480,
                                 CurrentTime);
        }
    }
    // Until here the events are only queued or on their way; this waits until the server has taken
    // them all.
    XSync(display, False);
}

void XServer::CoverAndUncover(Window window) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XSetWindowAttributes set;
    // A window manager leaves such a window alone, so it gets no frame and covers exactly the
    // place it is given. That place is counted from the window's parent, which fits a window right
    // below the root.
    set.override_redirect = True;
    set.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window cover =
        XCreateWindow(display, DefaultRootWindow(display), attributes.x, attributes.y,
                      unsigned(attributes.width), unsigned(attributes.height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
    XMapRaised(display, cover);
    XSync(display, False);
    // The cover has to stay up long enough for the program to notice it, and the second pause
    // gives it time to draw again.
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
    // With no event mask the message goes to the client that created the window, past any window
    // manager. It is only a request: the program decides what to do, so the caller waits for the
    // exit itself.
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
        // One side above 1 is enough: a window of 1 x 40 counts as seen, and only 1 x 1 or smaller
        // is dropped.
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
        // Xlib allocates both halves of the hint, so the unused name has to be freed too.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return windowClass;
}

// Returns only once the window manager holds the root's redirect, so windows mapped after this are
// managed from the start.
WindowManager::WindowManager(const XServer& server, const std::string& program)
{
    char dir[] = "/tmp/quorvath-wm-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    // An empty home of its own, with the XDG folders unset in the child so that they fall back to
    // it: the user's settings then change nothing in the test.
    home = dir;
    const std::string display = "DISPLAY=" + server.Name();
    const std::string homeEntry = "HOME=" + home;
    pid = fork();
    if (pid == 0) {
        DieWithParent();
        // putenv keeps the pointer instead of copying. The strings were made before the fork and
        // live in the child until exec.
        putenv(const_cast<char*>(display.c_str()));
        putenv(const_cast<char*>(homeEntry.c_str()));
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CACHE_HOME");
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!server.Managed()) {
        // Notices a program that is not installed or gives up at once, instead of waiting out the
        // 10 seconds.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            Fail(program + " ended before it managed the screen");
        }
        if (Clock::now() > deadline) {
            Fail(program + " did not manage the screen");
        }
        Pause(20);
    }
}

WindowManager::~WindowManager()
{
    if (pid > 0) {
        // A window manager that does not end when asked is stopped, so that it cannot
        // hold the test past its time.
        kill(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            Pause(20);
        }
    }
    std::error_code ignored;
    // With an error code the removal reports failures there and does not throw, which a destructor
    // must not do.
    std::filesystem::remove_all(home, ignored);
}

Weston::Weston(const XServer& server, int scale, Kind kind)
{
    static int started = 0;
    char dir[] = "/tmp/quorvath-weston-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    runtimeDir = dir;
    // The process ID and the counter keep sockets apart: the first two of process 4321 are
    // quorvath-4321-0 and quorvath-4321-1.
    socket = "quorvath-" + std::to_string(getpid()) + "-" + std::to_string(started++);
    const std::string display = "DISPLAY=" + server.Name();
    const std::string runtime = "XDG_RUNTIME_DIR=" + runtimeDir;
    const std::string socketArg = "--socket=" + socket;
    const std::string logArg = "--log=" + runtimeDir + "/weston.log";
    const std::string widthArg = "--width=" + std::to_string(kWidth);
    const std::string heightArg = "--height=" + std::to_string(kHeight);
    // The full kind repeats an option that is passed anyway, because the argument list needs
    // something in this place: a null pointer would end it before the log option.
    const char* renderer = kind == Kind::Lean ? "--use-pixman" : "--idle-time=0";
    const std::string scaleArg = "--scale=" + std::to_string(scale);
    pid = fork();
    if (pid == 0) {
        DieWithParent();
        // Makes weston the head of its own process group, so that a signal to -pid reaches the
        // helpers it starts but not the test.
        setpgid(0, 0);
        putenv(const_cast<char*>(display.c_str()));
        putenv(const_cast<char*>(runtime.c_str()));
        unsetenv("WAYLAND_DISPLAY");
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // --idle-time=0: the screen never blanks while a test looks at it.
        execlp("weston", "weston", "--backend=x11-backend.so", socketArg.c_str(), widthArg.c_str(),
               heightArg.c_str(), scaleArg.c_str(), "--idle-time=0", renderer, logArg.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The socket appears once weston listens; its panel and shell need a moment more.
    const std::string path = runtimeDir + "/" + socket;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // As the folder is new, a socket of that name can only be this weston's.
    while (access(path.c_str(), F_OK) != 0) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            Fail("weston ended before it listened");
        }
        if (Clock::now() > deadline) {
            Fail("weston did not listen on " + path);
        }
        Pause(20);
    }
    // Nothing tells the test when the panel and shell are ready, so this is a fixed wait; the lean
    // kind goes without it.
    if (kind == Kind::Full) {
        Pause(1500);
    }
}

// Ends weston as a crash would, with no chance to say goodbye to its clients. Clearing pid keeps
// the destructor from signalling a number that may by then belong to another process.
void Weston::Kill()
{
    if (pid > 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

Weston::~Weston()
{
    if (pid > 0) {
        kill(-pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // Whatever of the group outlived weston.
        kill(-pid, SIGKILL);
    }
    // rmdir takes only an empty folder, so these files go first; one that is not there is no
    // matter.
    for (const std::string& name : {std::string("weston.log"), socket, socket + ".lock"}) {
        std::remove((runtimeDir + "/" + name).c_str());
    }
    rmdir(runtimeDir.c_str());
}

std::vector<std::string> Weston::ClientEnvironment() const
{
    // The display name is a socket's name inside the runtime folder, so a client needs both.
    return {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + runtimeDir};
}

Program::Program(const XServer* server, const Launch& launch)
{
    char path[] = "/tmp/quorvath-spy-XXXXXX";
    // mkstemp creates the file, so the log exists and is empty before the program starts, and
    // WaitUntilIdle can measure it at once. Only the name is needed; the descriptor is closed.
    const int log = mkstemp(path);
    if (log < 0) {
        Fail("mkstemp");
    }
    close(log);
    spyLog = path;

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The program finds its display, driver, spy and sanitizer options only where
        // this test says.
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" &&
            name != "LD_PRELOAD" && name != "DBUS_SESSION_BUS_ADDRESS" &&
            name.find("SAN_OPTIONS") == std::string::npos) {
            environment.push_back(entry);
        }
    }
    // A desktop session has a session bus, and a test has none. Without an address libdbus
    // would try to start a bus through the X server (autolaunch) while SDL starts, and on
    // two busy cores LeakSanitizer's check at exit then crashes in its own tracer. A bus
    // address that leads nowhere stands for a session without one.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
    if (server != nullptr) {
        environment.push_back("DISPLAY=" + server->Name());
    }
    const LinuxProgram& underTest = ProgramUnderTest();
    // Only the program under test gets the spy. One named in the launch leaves the log empty, so
    // WaitForPicture and WaitUntilIdle have nothing to go by, and WaitForScene, which compares the
    // picture, is the one to use.
    if (launch.program.empty()) {
        // Under qemu the spy goes to the emulated program alone: the build machine's loader
        // would try to load it into qemu itself.
        environment.push_back(
            (underTest.emulator.empty() ? "LD_PRELOAD=" : "QEMU_SET_ENV=LD_PRELOAD=") +
            underTest.spy);
        environment.push_back("SDL_SPY_LOG=" + spyLog);
    }
    for (const std::string& entry : SanitizerEnvironment()) {
        environment.push_back(entry);
    }
    for (const std::string& entry : launch.env) {
        // getenv takes the first of two entries of one name, so the test's must replace.
        const std::string prefix = entry.substr(0, entry.find('=') + 1);
        // The prefix includes the equals sign, so LANG= replaces LANG but leaves LANGUAGE. Every
        // entry in launch.env must therefore have one.
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const std::string& e) {
                                             return e.compare(0, prefix.size(), prefix) == 0;
                                         }),
                          environment.end());
        environment.push_back(entry);
    }

    // The order is wrapper, emulator, program, arguments, each of the first two possibly empty.
    // execve does not search PATH, so the first word has to be a path.
    std::vector<std::string> command = launch.wrapper;
    if (launch.program.empty()) {
        command.insert(command.end(), underTest.emulator.begin(), underTest.emulator.end());
        command.push_back(underTest.executable);
    } else {
        command.push_back(launch.program);
    }
    command.insert(command.end(), launch.args.begin(), launch.args.end());

    int out[2];
    if (pipe(out) != 0) {
        Fail("pipe");
    }
    pid = fork();
    if (pid == 0) {
        DieWithParent();
        if (launch.out == Launch::Stdout::Captured) {
            dup2(out[1], STDOUT_FILENO);
            if (launch.captureStderr) {
                dup2(out[1], STDERR_FILENO);
            }
        } else if (launch.out == Launch::Stdout::File) {
            dup2(open(launch.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        } else if (launch.out == Launch::Stdout::Full) {
            // Opening /dev/full works, but each write to it fails as on a full disk; in the last
            // case there is no stdout to write to at all.
            dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        } else {
            close(STDOUT_FILENO);
        }
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv = CStrings(command);
        std::vector<char*> envp = CStrings(environment);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Output waits for the end of the pipe, which would never come while the parent held a write
    // end.
    close(out[1]);
    outPipe = out[0];
}

Program::~Program()
{
    if (!ended && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outPipe >= 0) {
        close(outPipe);
    }
    std::remove(spyLog.c_str());
}

bool Program::Running()
{
    // A child can be waited for only once, so the result is kept in ended and status. Later calls,
    // WaitForExit and the destructor rely on these and do not touch the pid again.
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
    }
    return !ended;
}

int Program::WaitForExit(double seconds)
{
    // A wait of 10 seconds becomes 100 under an emulator.
    const double limit =
        ProgramUnderTest().emulator.empty() ? seconds : seconds * kEmulatedSlowdown;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
    while (Running() && Clock::now() < deadline) {
        Pause(5);
    }
    if (!ended) {
        return -1;
    }
    // A death by signal gives -1, like a program that is still running at the deadline, so neither
    // can pass for an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program::Output()
{
    // Blocks until the program and whatever inherited its stdout have closed it, so it belongs
    // after WaitForExit. What has been read is gone: a second call returns nothing.
    return ReadAll(outPipe);
}

std::vector<std::string> Program::SdlCalls(const std::string& prefix) const
{
    // Reads the whole log afresh on each call, so it also works while the program is still
    // writing.
    std::ifstream file(spyLog);
    std::vector<std::string> calls;
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            calls.push_back(line);
        }
    }
    return calls;
}

XWindow Program::WaitForPicture(const XServer& server, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline && Running()) {
        // The present first, then the windows: SDL maps a first window and replaces it with
        // one for its renderer before the first present, and a slow program (one under an
        // emulator) can do that between the two looks. A window listed after the present
        // is the one that shows the picture.
        const bool presented = !SdlCalls("SDL_RenderPresent").empty();
        const std::vector<XWindow> windows = server.ViewableWindows();
        if (presented && windows.size() == 1) {
            return windows[0];
        }
        Pause(20);
    }
    Fail("no picture from quorvath");
}

void Program::WaitUntilIdle(double quiet, double seconds) const
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::error_code error;
    // The log's size stands for activity: any growth starts the quiet time again, and the lines
    // themselves are read only after a quiet stretch.
    std::uintmax_t size = std::filesystem::file_size(spyLog, error);
    auto still = Clock::now();
    std::string last = "none";
    while (Clock::now() < deadline) {
        Pause(10);
        const std::uintmax_t now = std::filesystem::file_size(spyLog, error);
        if (now != size) {
            size = now;
            still = Clock::now();
            continue;
        }
        if (Clock::now() - still < std::chrono::duration<double>(quiet)) {
            continue;
        }
        // The spy writes only the first of a run of empty polls, so an idle program's last
        // line is that poll, or the present that the poll called for.
        const std::vector<std::string> calls = SdlCalls("SDL_");
        last = calls.empty() ? "none" : calls.back();
        // 14 and 18 are the lengths of the two call names with their brackets. The space in " = 0"
        // keeps a result of 10 from matching.
        const bool emptyPoll = last.compare(0, 14, "SDL_PollEvent(") == 0 && last.size() >= 4 &&
                               last.compare(last.size() - 4, 4, " = 0") == 0;
        if (emptyPoll || last.compare(0, 18, "SDL_RenderPresent(") == 0) {
            return;
        }
    }
    Fail("quorvath did not settle; its last SDL call: " + last);
}

WinePrefix::WinePrefix(const std::string& original)
{
    char dir[] = "/tmp/quorvath-wine-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    // The copy gets a name that does not exist yet inside the new folder; given an existing
    // folder, cp would put the original into it, one level too deep.
    path = std::string(dir) + "/prefix";
    RunCommand({"cp", "-a", original, path});
}

WinePrefix::~WinePrefix()
{
    // Forked by hand, since RunCommand throws when a command fails and a destructor must not.
    // Wine's processes have to be gone before the folder is removed, or they could still write
    // into it.
    const pid_t child = fork();
    if (child == 0) {
        setenv("WINEPREFIX", path.c_str(), 1);
        execlp("wineserver", "wineserver", "-k", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(child, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(path.substr(0, path.rfind('/')), ignored);
}

std::vector<std::string> WinePrefix::Environment() const
{
    // Turns Wine's debug messages off, so that they do not mix with a program's output, and
    // disables the helper that would write menu entries for the user's desktop.
    return {"WINEPREFIX=" + path, "WINEDEBUG=-all", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
            "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
}

void WinePrefix::Run(const std::vector<std::string>& command) const
{
    std::vector<std::string> underWine = Environment();
    underWine.insert(underWine.begin(), "env");
    // Copied before "wine" is added, so both commands start with env and the same variables: env
    // ... wine <command>, then env ... wineserver -w.
    std::vector<std::string> wait = underWine;
    underWine.emplace_back("wine");
    underWine.insert(underWine.end(), command.begin(), command.end());
    RunCommand(underWine);
    // The wineserver ends once the last program has, and saves the registry then.
    wait.emplace_back("wineserver");
    wait.emplace_back("-w");
    RunCommand(wait);
}

Unpacked::Unpacked(const std::string& archive)
{
    char dir[] = "/tmp/quorvath-unpacked-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    folder = dir;
    const std::string extension = archive.substr(archive.rfind('.') + 1);
    if (extension == "deb" || extension == "ddeb") {
        // Only unpacks the files: no install script runs and no root rights are needed. Any other
        // extension is taken for a zip.
        RunCommand({"dpkg-deb", "-x", archive, folder});
    } else {
        RunCommand({"unzip", "-q", archive, "-d", folder});
    }
}

Unpacked::~Unpacked()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

XWindow WaitForScene(const XServer& server, Program& program, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const Image picture = ScenePicture();
    while (program.Running() && Clock::now() < deadline) {
        const std::vector<XWindow> windows = server.SeenWindows();
        // The caption is checked before the costly capture, and a second visible window, such as
        // one about to be replaced, means looking again.
        if (windows.size() == 1 && server.Caption(windows[0]) == "Quorvath") {
            // A window can go down while xwd captures it (Wine does so while it starts,
            // under load): the next look then finds the one that stays.
            try {
                if (SameImage(server.Capture(windows[0]), picture, "scene-wait")) {
                    return windows[0];
                }
            } catch (const std::runtime_error& gone) {
                std::cout << "capture failed, looking again: " << gone.what() << "\n";
            }
        }
        Pause(100);
    }
    // Marks the test as failed without throwing, unlike Program::WaitForPicture, so the caller has
    // to expect a window of 0.
    ADD_FAILURE() << "no picture from the program";
    return 0;
}

std::string SdlErrorOf(const std::function<void()>& failingCalls)
{
    return RunInChild(failingCalls).sdlError;
}
