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
    {"ACompositorThatNeverAnswers", {"DISPLAY=:9", "WAYLAND_DISPLAY=silent"}, ""},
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

// An X server of the test's own on 127.0.0.1, in a child process: to each client it reads
// the connection setup from, it sends reply, then closes the connection; a silent one sends
// nothing and keeps the first connection open. None binds its port and listens on nothing.
class XServerOfOurOwn {
public:
    enum class Kind { None, Answers, Silent };

    XServerOfOurOwn(Kind kind, const std::string& reply)
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (kind != Kind::None && listen(listener, 1) != 0)) {
            throw std::runtime_error("no socket for an X server");
        }
        port = ntohs(address.sin_port);
        if (kind == Kind::None) {
            return;
        }
        pid = fork();
        if (pid < 0) {
            throw std::runtime_error("no child for an X server");
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;) {
                const int client = accept(listener, nullptr, nullptr);
                char setup[12];
                if (client < 0 || recv(client, setup, sizeof setup, MSG_WAITALL) != sizeof setup) {
                    _exit(1);
                }
                if (kind == Kind::Silent) {
                    pause();
                }
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(client);
            }
        }
    }
    ~XServerOfOurOwn()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(listener);
    }
    XServerOfOurOwn(const XServerOfOurOwn&) = delete;
    XServerOfOurOwn& operator=(const XServerOfOurOwn&) = delete;

    // DISPLAY for it: its TCP port is 6000 plus the display's number.
    std::string Display() const { return "127.0.0.1:" + std::to_string(port - 6000); }

private:
    int listener = -1;
    int port = 0;
    pid_t pid = -1;
};

// The server's answer to a connection setup: the code (0 Failed, 2 Authenticate, 1 Success),
// for Failed the reason's length, the protocol's version 11.0, the number of words of text
// that follow, then the text, padded with NULs to whole words.
std::string Answer(char code, const std::string& text)
{
    const std::size_t words = (text.size() + 3) / 4;
    std::string answer = {code,
                          static_cast<char>(code == 0 ? text.size() : 0),
                          '\0',
                          '\x0B',
                          '\0',
                          '\0',
                          static_cast<char>(words >> 8U),
                          static_cast<char>(words & 0xFFU)};
    answer += text;
    answer.resize(8 + 4 * words, '\0');
    return answer;
}

// What the X server on DISPLAY does with a client that has no cookie, and the reason the
// failure line then gives, if any.
struct Refusal {
    const char* name;
    XServerOfOurOwn::Kind kind;
    std::string reply;
    const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* os)
{
    *os << refusal.name;
}

const Refusal kRefusals[] = {
    // Xorg and Xvfb without the client's cookie, as after su or under sudo.
    {"FailedWithItsReason", XServerOfOurOwn::Kind::Answers,
     Answer(0, "Authorization required, but no authorization protocol specified\n"),
     "Authorization required, but no authorization protocol specified"},
    {"AskedToAuthenticate", XServerOfOurOwn::Kind::Answers, Answer(2, "Authentication required"),
     "Authentication required"},
    // ssh's forwarding, to a client without its cookie.
    {"ClosedAtOnce", XServerOfOurOwn::Kind::Answers, "", "no reason given"},
    {"Accepted", XServerOfOurOwn::Kind::Answers, Answer(1, ""), nullptr},
    // No refusal, whatever keeps it: SDL's own words stand.
    {"SilentUntilTheTimeIsUp", XServerOfOurOwn::Kind::Silent, "", nullptr},
    {"NoServerThere", XServerOfOurOwn::Kind::None, "", nullptr},
};

class XServerRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(XServerRefusal, IsNamedWithTheServersReasonAndNothingElseIs)
{
    const Refusal& refusal = GetParam();
    const XServerOfOurOwn server(refusal.kind, refusal.reply);
    const std::string display = server.Display();
    const ChildResult child = RunInChild([&display] {
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display.c_str(), 1);
        SDL_ClearError();
        std::printf("%s", ExplainTheMissingDisplay() ? SDL_GetError() : "(not explained)");
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, refusal.reason == nullptr
                             ? "(not explained)"
                             : "The X server on " + display + " refused the connection (" +
                                   refusal.reason + ")");
}

INSTANTIATE_TEST_SUITE_P(Platform, XServerRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Beside a compositor without a seat SDL is given X11 alone. Where X11 cannot show the
// window either, the line says why no display answered, as where SDL searches by itself,
// not which drivers the program gave it; a driver the user named keeps SDL's own words.
struct NoDisplay {
    const char* name;
    XServerOfOurOwn::Kind kind;
    const char* driver;
    const char* line;
};

void PrintTo(const NoDisplay& row, std::ostream* os)
{
    *os << row.name;
}

const NoDisplay kNoDisplays[] = {
    {"NoXServerThere", XServerOfOurOwn::Kind::None, nullptr,
     "Error in CSDL::Init : No available video device"},
    {"AnXServerThatRefuses", XServerOfOurOwn::Kind::Answers, nullptr,
     "Error in CSDL::Init : The X server on {display} refused the connection (Authorization "
     "required, but no authorization protocol specified)"},
    {"TheUsersOwnDriver", XServerOfOurOwn::Kind::None, "x11",
     "Error in CSDL::Init : x11 not available"},
};

class BesideASeatlessCompositor : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(BesideASeatlessCompositor, InitSaysWhyNoDisplayAnswered)
{
    const NoDisplay& row = GetParam();
    const TempFolder runtime("seatless");
    const Compositor seatless(runtime.Path() + "/seatless", false);
    const XServerOfOurOwn server(
        row.kind, Answer(0, "Authorization required, but no authorization protocol specified\n"));
    const std::string display = server.Display();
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
