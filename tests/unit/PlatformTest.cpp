#include <SDL.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-server.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FakeServer.h"
#include "TempFolder.h"
#include "sdl/CSDL.h"
#include "sdl/Platform.h"

namespace {

// A socket of the test's own, bound to path; listening, unless it is to be left for dead.
int Bound(const std::string& path, bool listening)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listening && listen(fd, 8) != 0)) {
        throw std::runtime_error("no socket at " + path);
    }
    return fd;
}

int Listening(const std::string& path)
{
    return Bound(path, true);
}

// A socket file that no one answers on: bound, then closed.
void Dead(const std::string& path)
{
    close(Bound(path, false));
}

// A Wayland compositor's core, libwayland-server's, on a socket of the test's own: it
// lists its globals to any client that asks, among them a seat or not. It runs in a child
// process, so that the test stays one thread, which the children of RunInChild need under
// the sanitizers.
class Compositor {
public:
    Compositor(const std::string& path, bool seat)
    {
        const int socket = Listening(path);
        pid = fork();
        if (pid < 0) {
            close(socket);
            throw std::runtime_error("no child for the compositor at " + path);
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            wl_display* display = wl_display_create();
            if (seat) {
                wl_global_create(display, &wl_seat_interface, 1, nullptr, Bind);
            }
            wl_global_create(display, &wl_output_interface, 1, nullptr, Bind);
            wl_display_add_socket_fd(display, socket);
            wl_display_run(display);
            _exit(0);
        }
        // The socket listens already: clients wait in its queue until the loop runs.
        close(socket);
    }
    ~Compositor()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

private:
    static void Bind(wl_client* /*client*/, void* /*data*/, uint32_t /*version*/, uint32_t /*id*/)
    {}

    pid_t pid = -1;
};

// One start-up: the environment it meets (entries where @ stands for the runtime folder of
// the test's compositors), and what PrepareSdl leaves for SDL: the video drivers SDL will
// try (SDL's own search where none), the TrueColor and libdecor settings, whether SDL may
// start, and why not.
struct Start {
    const char* name;
    std::vector<std::string> env;
    const char* drivers;
    const char* trueColor = "1";
    const char* failure = nullptr;
    const char* libdecor = "1";
};

void PrintTo(const Start& start, std::ostream* os)
{
    *os << start.name;
}

// With its NUL, one byte more than a socket address holds.
const std::string kLongPath = "/tmp/" + std::string(sizeof sockaddr_un::sun_path - 5, 'w');

// The runtime folder holds "seat" and "seatless", compositors with and without a seat,
// "silent", a socket that takes connections and never answers, and "dead", a socket that
// no one listens on.
const Start kStarts[] = {
    {"AListeningCompositorByName", {"DISPLAY=:9", "WAYLAND_DISPLAY=seat"}, "wayland,x11"},
    {"AListeningCompositorByPath",
     {"DISPLAY=:9", "WAYLAND_DISPLAY=@/seat", "XDG_RUNTIME_DIR="},
     "wayland,x11"},
    {"ANameWithoutARuntimeFolder", {"DISPLAY=:9", "WAYLAND_DISPLAY=seat", "XDG_RUNTIME_DIR="}, ""},
    {"ADeadSocket", {"DISPLAY=:9", "WAYLAND_DISPLAY=dead"}, ""},
    {"APathLongerThanSunPath", {"DISPLAY=:9", "WAYLAND_DISPLAY=" + kLongPath}, ""},
    {"ACompositorThatNeverAnswersBesideX11", {"DISPLAY=:9", "WAYLAND_DISPLAY=silent"}, "x11"},
    {"ACompositorThatNeverAnswersAlone",
     {"WAYLAND_DISPLAY=silent"},
     "",
     "1",
     "The Wayland compositor on silent did not answer within 2 s"},
    // SDL's own search tries X11 first, and finds no server without DISPLAY.
    {"NoX11BesideIt", {"WAYLAND_DISPLAY=seat"}, ""},
    {"NoEglToDrawWith",
     {"DISPLAY=:9", "WAYLAND_DISPLAY=seat", "SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so.1"},
     ""},
    {"ACompositorWithoutASeatBesideX11", {"DISPLAY=:9", "WAYLAND_DISPLAY=seatless"}, "x11"},
    {"ACompositorWithoutASeatAlone",
     {"WAYLAND_DISPLAY=seatless"},
     "",
     "1",
     "The Wayland compositor on seatless offers no seat (no keyboard, pointer or touch)"},
    {"ADriverTheUserNamed", {"DISPLAY=:9", "WAYLAND_DISPLAY=seat", "SDL_VIDEODRIVER=x11"}, "x11"},
    // Empty, it names none, for the program as for SDL.
    {"AnEmptyDriverBesideASeatlessCompositor",
     {"WAYLAND_DISPLAY=seatless", "SDL_VIDEODRIVER="},
     "",
     "1",
     "The Wayland compositor on seatless offers no seat (no keyboard, pointer or touch)"},
    {"AnEmptyDriverBesideASeat",
     {"DISPLAY=:9", "WAYLAND_DISPLAY=seat", "SDL_VIDEODRIVER="},
     "wayland,x11"},
    {"TheUsersOwnDirectColorSetting",
     {"DISPLAY=:9", "WAYLAND_DISPLAY=seat", "SDL_VIDEO_X11_NODIRECTCOLOR=0"},
     "wayland,x11",
     "0"},
    {"TheUsersOwnLibdecorSetting",
     {"DISPLAY=:9", "WAYLAND_DISPLAY=seat", "SDL_VIDEO_WAYLAND_PREFER_LIBDECOR=0"},
     "wayland,x11",
     "1",
     nullptr,
     "0"},
};

// The runtime folder of the suite's compositors and sockets.
struct Runtime {
    Runtime() { Dead(folder.Path() + "/dead"); }
    ~Runtime() { close(silent); }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    TempFolder folder{"platform"};
    Compositor withSeat{folder.Path() + "/seat", true};
    Compositor withoutSeat{folder.Path() + "/seatless", false};
    int silent = Listening(folder.Path() + "/silent");
};

class PrepareSdl : public ::testing::TestWithParam<Start> {
protected:
    static void SetUpTestSuite() { runtime = new Runtime; }
    static void TearDownTestSuite()
    {
        delete runtime;
        runtime = nullptr;
    }

    static Runtime* runtime;
};

Runtime* PrepareSdl::runtime = nullptr;

// In a child, so that the environment and SDL's hints are the row's alone.
TEST_P(PrepareSdl, LeavesSdlTheDriversThatCanShowTheWindow)
{
    const Start& start = GetParam();
    const std::string folder = runtime->folder.Path();
    const ChildResult child = RunInChild([&start, &folder] {
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_X11_NODIRECTCOLOR",
              "SDL_VIDEO_EGL_DRIVER", "SDL_VIDEO_WAYLAND_PREFER_LIBDECOR"}) {
            unsetenv(name);
        }
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        for (std::string entry : start.env) {
            for (auto at = entry.find('@'); at != std::string::npos; at = entry.find('@')) {
                entry.replace(at, 1, folder);
            }
            const auto equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        SDL_ClearError();
        const bool prepared = ::PrepareSdl();
        const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const char* trueColor = SDL_getenv("SDL_VIDEO_X11_NODIRECTCOLOR");
        const char* libdecor = SDL_GetHint(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR);
        std::printf("%s|%s|%s|%s", drivers != nullptr ? drivers : "",
                    trueColor != nullptr ? trueColor : "(unset)",
                    libdecor != nullptr ? libdecor : "(unset)",
                    prepared ? "prepared" : SDL_GetError());
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, std::string(start.drivers) + "|" + start.trueColor + "|" + start.libdecor +
                             "|" + (start.failure != nullptr ? start.failure : "prepared"));
}

INSTANTIATE_TEST_SUITE_P(Platform, PrepareSdl, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// Beside a compositor without a seat SDL is given X11 alone. Where X11 cannot show the
// window either, the line says why no display answered, as where SDL searches by itself,
// not which drivers the program gave it; a driver the user named keeps SDL's own words.
struct NoDisplay {
    const char* name;
    bool xServer;
    const char* driver;
    const char* line;
};

void PrintTo(const NoDisplay& row, std::ostream* os)
{
    *os << row.name;
}

const NoDisplay kNoDisplays[] = {
    {"NoXServerThere", false, nullptr, "Error in CSDL::Init : No available video device"},
    {"AnXServerThatRefuses", true, nullptr,
     "Error in CSDL::Init : The X server on {display} refused the connection (Authorization "
     "required, but no authorization protocol specified)"},
    {"TheUsersOwnDriver", false, "x11", "Error in CSDL::Init : x11 not available"},
};

class BesideASeatlessCompositor : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(BesideASeatlessCompositor, InitSaysWhyNoDisplayAnswered)
{
    const NoDisplay& row = GetParam();
    const TempFolder runtime("seatless");
    const Compositor seatless(runtime.Path() + "/seatless", false);
    // Xorg's answer to a client without its cookie.
    const std::string refusal = std::string("\0\x40\0\x0B\0\0\0\x10", 8) +
                                "Authorization required, but no authorization protocol specified\n";
    const FakeServer server("127.0.0.1", {12, {refusal}, FakeServer::Then::Close, row.xServer});
    const std::string display = "127.0.0.1:" + std::to_string(server.Port() - 6000);
    const ChildResult child = RunInChild([&] {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        setenv("WAYLAND_DISPLAY", "seatless", 1);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XAUTHORITY", "/nonexistent", 1);
        unsetenv("SDL_VIDEODRIVER");
        if (row.driver != nullptr) {
            setenv("SDL_VIDEODRIVER", row.driver, 1);
        }
        g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    });
    std::string line = row.line;
    const auto mark = line.find("{display}");
    if (mark != std::string::npos) {
        line.replace(mark, 9, display);
    }
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.out, line + "\n");
}

INSTANTIATE_TEST_SUITE_P(Platform, BesideASeatlessCompositor, ::testing::ValuesIn(kNoDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
