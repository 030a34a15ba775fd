#include "WindowManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "Failure.h"

namespace {

constexpr int kLogLines = 40;
// openbox starts in a fraction of a second on an idle machine, KWin in one or two.
constexpr int kStartSeconds = 20;
// A manager draws its frame in well under a second on an idle machine.
constexpr int kDrawSeconds = 20;
// How far around the close button's centre its drawing is looked for.
constexpr int kButtonReach = 4;
// Between two looks at the button the manager gets the CPU.
constexpr int kLookGapMs = 100;

// How a desktop starts its window manager, and how its user closes a window through it.
struct Kind {
    const char* name;
    std::vector<std::string> command;
    // Xfce's, GNOME's and KDE's managers talk to the rest of their desktop over the
    // session's D-Bus, and do not start without one.
    bool sessionBus = false;
    // A file of the manager's own package that is in a user's home once the manager has
    // been set up (i3's first-run wizard asks until there is one): from, to in the home.
    const char* stockFile = nullptr;
    const char* homeFile = nullptr;
    // The close button's centre, counted from the frame's right end and from its top; 0
    // where the tests know of none.
    int closeFromRight = 0;
    int closeFromTop = 0;
    // The manager's own command that closes the window {window}, where it draws no button.
    std::vector<std::string> closeCommand;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"openbox", {"openbox"}, false, nullptr, nullptr, 0, 0, {}},
        {"twm", {"twm"}, false, nullptr, nullptr, 0, 0, {}},
        {"xfwm4", {"xfwm4"}, true, nullptr, nullptr, 16, 14, {}},
        // i3 floats a window whose least and greatest sizes are the same.
        {"i3",
         {"i3"},
         false,
         "/etc/i3/config",
         ".config/i3/config",
         0,
         0,
         {"i3-msg", "-q", "[id={window}] kill"}},
        {"mutter", {"mutter", "--x11"}, true, nullptr, nullptr, 20, 18, {}},
        {"kwin_x11", {"kwin_x11"}, true, nullptr, nullptr, 21, 20, {}},
    };
    return kinds;
}

const Kind& KindNamed(const std::string& name)
{
    for (const Kind& kind : Kinds()) {
        if (name == kind.name) {
            return kind;
        }
    }
    Fail("no window manager named " + name);
}

// The square of the screen around x, y, or nothing while the screen cannot be captured.
std::optional<Image> Square(const XServer& server, int x, int y)
{
    const std::optional<Image> screen = server.CaptureIfThere(server.Root());
    if (!screen) {
        return std::nullopt;
    }
    const int left = std::max(0, x - kButtonReach);
    const int top = std::max(0, y - kButtonReach);
    return screen->Crop(left, top, std::min(screen->width, x + kButtonReach + 1) - left,
                        std::min(screen->height, y + kButtonReach + 1) - top);
}

bool OneColour(const Image& image)
{
    return std::all_of(image.words.begin(), image.words.end(),
                       [&](std::uint32_t word) { return word == image.words.front(); });
}

} // namespace

WindowManager::WindowManager(const XServer& server, const std::string& name)
    : server(server), name(name)
{
    const Kind& kind = KindNamed(name);
    const std::string runtime = home.Path() + "/runtime";
    mkdir(runtime.c_str(), 0700);
    if (kind.stockFile != nullptr) {
        const std::string to = home.Path() + "/" + kind.homeFile;
        RunCommand({"mkdir", "-p", to.substr(0, to.rfind('/'))});
        RunCommand({"cp", kind.stockFile, to});
    }
    SpawnOptions options;
    options.env = server.ClientEnvironment();
    // Nothing of the test's own desktop: no session bus but the manager's own.
    options.env.insert(options.env.end(),
                       {"HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME",
                        "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS"});
    const std::string log = home.Path() + "/log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    // Its bus and what the bus starts for it end with it.
    options.ownGroup = true;
    std::vector<std::string> command = kind.command;
    if (kind.sessionBus) {
        command.insert(command.begin(), {"dbus-run-session", "--"});
    }
    process = Spawn(command, options);
    evidence = std::make_unique<Evidence>(name + "'s log", [this, log] {
        const std::string ending =
            process.Running() ? "" : this->name + " " + process.Ending() + "\n";
        return ending + LastLines(log, kLogLines);
    });
    // Holding the root's SubstructureRedirect is not yet managing. openbox takes it before
    // it reads its events, and a window mapped in between can be left in openbox's own
    // queue of events, unread until another event comes: the window is never mapped, and
    // SDL waits for it without end. So a window manager manages the screen once it has
    // framed a window of the test's own, with the root's properties changed meanwhile for
    // one that waits for an event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    auto ready = [&](const std::function<bool()>& done, const std::string& what) {
        const std::string ended = name + " ended before it could " + what;
        const std::string late =
            name + " did not " + what + " in " + std::to_string(kStartSeconds) + " s";
        while (!done()) {
            if (!process.Running()) {
                Fail(ended);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                Fail(late);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    ready([&] { return server.Managed(); }, "manage the screen");
    const XWindow probe = server.MapProbe();
    ready(
        [&] {
            server.Nudge();
            return server.Framed(probe);
        },
        "frame a window");
    server.Destroy(probe);
}

WindowManager::~WindowManager()
{
    evidence.reset();
    // A window manager that does not end when asked is stopped, so that it cannot hold
    // the test past its time.
    process.Stop(SIGTERM, 2);
}

void WindowManager::Close(XWindow window) const
{
    const Kind& kind = KindNamed(name);
    if (!kind.closeCommand.empty()) {
        std::vector<std::string> command = {"env"};
        for (const std::string& entry : server.ClientEnvironment()) {
            command.push_back(entry);
        }
        for (std::string argument : kind.closeCommand) {
            const auto at = argument.find("{window}");
            if (at != std::string::npos) {
                argument.replace(at, 8, std::to_string(window));
            }
            command.push_back(argument);
        }
        RunCommand(command);
        return;
    }
    if (kind.closeFromRight == 0) {
        server.RequestClose(window);
        return;
    }
    const XWindow frame = server.TopLevel(window);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    server.Position(frame, &x, &y);
    server.Size(frame, &width, &height);
    const int buttonX = x + width - kind.closeFromRight;
    const int buttonY = y + kind.closeFromTop;
    // A manager draws the frame after the window shows, mutter with an animation: the
    // button is there once it shows its mark on its ground and stays so between two looks.
    // And the manager takes a press for the button only once it has seen the pointer come
    // over it, which it shows by lighting the button.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDrawSeconds);
    const std::string where = " at " + std::to_string(buttonX) + "," + std::to_string(buttonY) +
                              " in " + std::to_string(kDrawSeconds) + " s";
    auto await = [&](const std::function<bool()>& done, const std::string& what) {
        const std::string late = name + " " + what + where;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Fail(late);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookGapMs));
        }
    };
    std::optional<Image> before;
    await(
        [&] {
            const std::optional<Image> now = Square(server, buttonX, buttonY);
            const bool still = now && before && now->words == before->words && !OneColour(*now);
            before = now;
            return still;
        },
        "drew no close button");
    server.MoveMouse(server.Root(), buttonX, buttonY);
    await(
        [&] {
            const std::optional<Image> now = Square(server, buttonX, buttonY);
            return now && now->words != before->words;
        },
        "did not light its close button under the pointer");
    server.Click(1);
}
