#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "SanitizerOptions.h"

// The setups users meet, each made as they meet it, and what the program must do in each:
// show the exact picture and exit with 0 on the window manager's close, or print exactly
// one failure line and exit with 1 within 10 s. Never a signal, a hang or a black window.

namespace {

using Clock = std::chrono::steady_clock;

// What a setup changes from a plain X11 desktop (a private Xvfb of depth 24, no window
// manager). Libraries and Mesa's drivers are taken away in a mount namespace of the
// program's own, never on the machine.
struct UserSetup {
    XServerKind server = XServerKind::Xvfb;
    int depth = 24;
    // The server's own options.
    std::vector<std::string> xvfb;
    // Whose cookie the program shows to a server that wants cookies (-auth): the
    // server's own, an untrusted one as ssh -X makes, or none, as for another user.
    enum class Cookie { None, Trusted, Untrusted };
    bool cookies = false;
    Cookie cookie = Cookie::Trusted;
    // DISPLAY names the X server.
    bool xOffered = true;
    // A Wayland compositor in WAYLAND_DISPLAY: weston on the X server, with a seat, or
    // weston's headless backend, without one.
    enum class Compositor { None, WithSeat, WithoutSeat };
    Compositor compositor = Compositor::None;
    const char* windowManager = nullptr;
    // Libraries, by their file names, that cannot be loaded: /dev/null in their place.
    std::vector<std::string> unloadable;
    // Mesa's DRI drivers gone: an empty folder in place of theirs.
    bool noDriDrivers = false;
    // The address space the program may have (ulimit -v), in KB; 0 for no limit.
    long addressSpaceKb = 0;
    std::vector<std::string> env;
};

// What happened: the picture shown (and the window then closed), how the program ended,
// how long it ran if it ended by itself, and its stdout; and the names of the setup's X
// server and compositor.
struct Outcome {
    bool picture = false;
    int status = -1;
    double seconds = 0;
    std::string output;
    std::string display;
    std::string compositor;
};

bool NeedsANamespace(const UserSetup& setup)
{
    return !setup.unloadable.empty() || setup.noDriDrivers;
}

// Skips the calling test where the machine cannot make the setup; the test then returns.
void SkipWhereTheSetupCannotBeMade(const UserSetup& setup)
{
    if (setup.addressSpaceKb != 0 && !SanitizerEnvironment().empty()) {
        GTEST_SKIP() << "a sanitized program reserves terabytes of address space";
    }
    if (NeedsANamespace(setup) && geteuid() != 0) {
        GTEST_SKIP() << "a private mount namespace needs root";
    }
}

// The command that starts the program in the setup: a shell that makes the namespace's
// mounts and the limit, then runs the program in its place.
std::vector<std::string> Wrapper(const UserSetup& setup, const std::string& emptyFolder)
{
    std::string script;
    for (const std::string& library : setup.unloadable) {
        const std::string path = std::string(QUORVATH_LIBRARY_DIR) + "/" + library;
        if (access(path.c_str(), F_OK) == 0) {
            script += "mount --bind /dev/null " + path + " && ";
        }
    }
    if (setup.noDriDrivers) {
        script += "mount --bind " + emptyFolder + " " + QUORVATH_LIBRARY_DIR "/dri && ";
    }
    if (setup.addressSpaceKb != 0) {
        script += "ulimit -v " + std::to_string(setup.addressSpaceKb) + " && ";
    }
    if (script.empty()) {
        return {};
    }
    std::vector<std::string> wrapper = {"/bin/sh", "-c", script + "exec \"$@\"", "sh"};
    if (NeedsANamespace(setup)) {
        wrapper.insert(wrapper.begin(),
                       {"/usr/bin/unshare", "--mount", "--propagation", "private"});
    }
    return wrapper;
}

// The setup's failure line with the names of its server and compositor in place of
// {display} and {compositor}.
std::string Named(std::string line, const std::string& display, const std::string& compositor)
{
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{display}", display},
                                      {"{compositor}", compositor}}) {
        for (auto at = line.find(mark); at != std::string::npos; at = line.find(mark)) {
            line.replace(at, mark.size(), value);
        }
    }
    return line;
}

// Makes the setup and runs the program in it until it has presented its frame or ended by
// itself: up to the present a call can fail (SDL's window is there before its renderer, its
// texture and the frame buffer), after it only the close ends the program. A present is
// then held to the exact picture in the program's window, which is closed as a window
// manager closes it.
Outcome RunIn(const UserSetup& setup)
{
    Outcome outcome;
    XServer server(1024, 768, setup.depth, setup.xvfb, setup.cookies, setup.server);
    std::unique_ptr<Weston> weston;
    if (setup.compositor != UserSetup::Compositor::None) {
        weston = std::make_unique<Weston>(server, 1,
                                          setup.compositor == UserSetup::Compositor::WithSeat
                                              ? Weston::Kind::Lean
                                              : Weston::Kind::Headless);
    }
    std::unique_ptr<WindowManager> manager;
    if (setup.windowManager != nullptr) {
        manager = std::make_unique<WindowManager>(server, setup.windowManager);
    }
    const TempFolder empty("empty");
    Launch launch;
    launch.env = setup.env;
    if (setup.cookie == UserSetup::Cookie::Untrusted) {
        launch.env.push_back("XAUTHORITY=" + server.UntrustedCookies());
    } else if (setup.cookie == UserSetup::Cookie::None) {
        launch.env.emplace_back("XAUTHORITY=/nonexistent");
    }
    outcome.display = server.Name();
    if (weston != nullptr) {
        for (const std::string& entry : weston->ClientEnvironment()) {
            launch.env.push_back(entry);
            if (entry.rfind("WAYLAND_DISPLAY=", 0) == 0) {
                outcome.compositor = entry.substr(16);
            }
        }
        for (const std::string& entry : SanitizerEnvironment(true)) {
            launch.env.push_back(entry);
        }
    }
    launch.wrapper = Wrapper(setup, empty.Path());

    const auto start = Clock::now();
    Program program(setup.xOffered ? &server : nullptr, launch);
    while (program.Running() && !program.Presented() &&
           Clock::now() - start < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (program.Presented()) {
        const Seen seen = WaitForPicture(server, program, Where::Captioned);
        // A nested server's screen is seen in its window on the server around it.
        if (server.Host() != nullptr) {
            WaitForPicture(*server.Host(), program, Where::Output);
        }
        outcome.picture = true;
        if (manager != nullptr) {
            manager->Close(seen.window);
        } else {
            server.RequestClose(seen.window);
        }
        outcome.status = program.WaitForExit(5.0);
    } else {
        outcome.status = program.WaitForExit(10.0);
        outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    outcome.output = program.Output();
    return outcome;
}

void ExpectThePicture(const Outcome& outcome)
{
    EXPECT_TRUE(outcome.picture) << "it ended with " << outcome.status << ": " << outcome.output;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
}

// Exactly one line, "Error in CSDL::<call> : <text>" (or another class's call), and
// status 1 within 10 s.
void ExpectOneFailureLine(const Outcome& outcome)
{
    const std::string& output = outcome.output;
    EXPECT_FALSE(outcome.picture);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_LT(outcome.seconds, 10.0);
    EXPECT_TRUE(output.rfind("Error in C", 0) == 0 && output.find(" : ") != std::string::npos &&
                output.find('\n') == output.size() - 1)
        << output;
}

// One failure line, and that line.
void ExpectTheFailureLine(const Outcome& outcome, const std::string& line)
{
    ExpectOneFailureLine(outcome);
    // A line that ends with " : " takes SDL's own text, whatever it is.
    if (line.size() >= 3 && line.compare(line.size() - 3, 3, " : ") == 0) {
        EXPECT_EQ(outcome.output.substr(0, line.size()), line);
    } else {
        EXPECT_EQ(outcome.output, line + "\n");
    }
}

struct Row {
    const char* name;
    std::function<void(UserSetup*)> make;
    // Null where the picture is expected; else the failure line.
    const char* failure = nullptr;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<std::string> kGlLibraries = {"libGL.so.1", "libEGL.so.1", "libGLX.so.0",
                                               "libOpenGL.so.0", "libGLESv2.so.2"};

const Row kRows[] = {
    {"Depth15", [](UserSetup* s) { s->depth = 15; }},
    {"Depth16", [](UserSetup* s) { s->depth = 16; }},
    {"Depth30", [](UserSetup* s) { s->depth = 30; }},
    {"Depth15UnderTwm",
     [](UserSetup* s) {
         s->depth = 15;
         s->windowManager = "twm";
     }},
    {"Depth30UnderTwm",
     [](UserSetup* s) {
         s->depth = 30;
         s->windowManager = "twm";
     }},
    // PseudoColor: SDL 2.26 cannot draw there at all, and says so in its own words.
    {"Depth8", [](UserSetup* s) { s->depth = 8; }, "Error in CSDL::CreateRenderer : "},
    {"TwoScreensUnderXinerama",
     [](UserSetup* s) {
         s->xvfb = {"-screen", "1", "1024x768x24", "+xinerama"};
     }},
    // OpenSSH's default forwarding: the server shows the client no GLX, RANDR or MIT-SHM.
    {"SshXUntrusted",
     [](UserSetup* s) {
         s->cookies = true;
         s->cookie = UserSetup::Cookie::Untrusted;
     }},
    {"NoGlx",
     [](UserSetup* s) {
         s->xvfb = {"-extension", "GLX"};
     }},
    {"NoMitShm",
     [](UserSetup* s) {
         s->xvfb = {"-extension", "MIT-SHM"};
     }},
    // libsdl2-2.0-0 depends on none of them.
    {"NoGlLibraries", [](UserSetup* s) { s->unloadable = kGlLibraries; }},
    {"NoMesaDriDrivers", [](UserSetup* s) { s->noDriDrivers = true; }},
    {"IndirectGlxRefused", [](UserSetup* s) { s->env = {"LIBGL_ALWAYS_INDIRECT=1"}; }},
    {"IndirectGlxAllowed",
     [](UserSetup* s) {
         s->xvfb = {"+iglx"};
         s->env = {"LIBGL_ALWAYS_INDIRECT=1"};
     }},
    {"LibglAlwaysSoftware", [](UserSetup* s) { s->env = {"LIBGL_ALWAYS_SOFTWARE=1"}; }},
    // The user's own renderer still decides: OpenGL, through Mesa's llvmpipe here.
    {"TheUsersOwnRenderer", [](UserSetup* s) { s->env = {"SDL_RENDER_DRIVER=opengl"}; }},
    // Shared servers and login nodes. Through OpenGL the program needed some GB, as many
    // more as Mesa's llvmpipe starts threads, one for each core.
    {"AddressSpaceOf200MB", [](UserSetup* s) { s->addressSpaceKb = 200000; }},
    {"AddressSpaceOf1GB", [](UserSetup* s) { s->addressSpaceKb = 1000000; }},
    // No cookie, as for another user, su or sudo.
    {"AnXServerThatRefusesTheClient",
     [](UserSetup* s) {
         s->cookies = true;
         s->cookie = UserSetup::Cookie::None;
     },
     "Error in CSDL::Init : The X server on {display} refused the connection (Authorization "
     "required, but no authorization protocol specified)"},
    {"ACompositorWithoutASeatAlone",
     [](UserSetup* s) {
         s->compositor = UserSetup::Compositor::WithoutSeat;
         s->xOffered = false;
     },
     "Error in CSDL::Init : The Wayland compositor on {compositor} offers no seat (no keyboard, "
     "pointer or touch)"},
    {"ACompositorWithoutASeatBesideX11",
     [](UserSetup* s) { s->compositor = UserSetup::Compositor::WithoutSeat; }},
    // A desktop nested in a window of another, and one that a VNC viewer shows.
    {"XephyrUnderI3",
     [](UserSetup* s) {
         s->server = XServerKind::Xephyr;
         s->windowManager = "i3";
     }},
    {"XtigervncUnderI3",
     [](UserSetup* s) {
         s->server = XServerKind::Xtigervnc;
         s->windowManager = "i3";
     }},
    // A Wayland desktop with XWayland where libEGL cannot load: through X the picture shows.
    {"XWaylandWithoutEgl",
     [](UserSetup* s) {
         s->compositor = UserSetup::Compositor::WithSeat;
         s->unloadable = {"libEGL.so.1"};
     }},
};

class Setups : public ::testing::TestWithParam<Row> {};

TEST_P(Setups, ThePictureOrOneFailureLine)
{
    UserSetup setup;
    GetParam().make(&setup);
    SkipWhereTheSetupCannotBeMade(setup);
    if (IsSkipped()) {
        return;
    }
    const Outcome outcome = RunIn(setup);
    if (GetParam().failure == nullptr) {
        ExpectThePicture(outcome);
    } else {
        ExpectTheFailureLine(outcome,
                             Named(GetParam().failure, outcome.display, outcome.compositor));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Setups, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// SDL's software renderer named, in every MB of address space from 30 to 40: wherever the
// memory runs out (SDL's thread, its window surface, its texture, the frame buffer), the
// outcome is one of the two.
class AddressSpace : public ::testing::TestWithParam<int> {};

TEST_P(AddressSpace, ThePictureOrOneFailureLine)
{
    UserSetup setup;
    setup.addressSpaceKb = long{GetParam()} * 1024;
    setup.env = {"SDL_RENDER_DRIVER=software"};
    SkipWhereTheSetupCannotBeMade(setup);
    if (IsSkipped()) {
        return;
    }
    const Outcome outcome = RunIn(setup);
    std::cout << GetParam() << " MB: " << (outcome.picture ? "the picture\n" : outcome.output);
    if (outcome.picture) {
        ExpectThePicture(outcome);
    } else {
        ExpectOneFailureLine(outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Sweep, AddressSpace, ::testing::Range(30, 41),
                         [](const auto& info) { return std::to_string(info.param) + "MB"; });

} // namespace
