#include "sdl/platform/StartWatch.h"

#include <SDL.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sdl/Failure.h"
#include "sdl/platform/WaylandGuard.h"

namespace {

// The lines the alarm may print, made before SDL starts: the handler may only write.
char g_xLine[512];
char g_waylandLine[512];
char g_otherLine[512];

bool g_xNamed = false;
bool g_waylandNamed = false;

struct sigaction g_alarmBefore {};
volatile std::sig_atomic_t g_watching = 0;
volatile std::sig_atomic_t g_polling = 0;
volatile std::sig_atomic_t g_stopRequested = 0;

void TimeIsUp(int /*signal*/)
{
    // A failure on its way out prints its own line.
    if (g_watching == 0 || Failing()) {
        return;
    }
    // During the start, SDL talks to the compositor only while its wayland driver starts;
    // otherwise it waits for the X server.
    const char* line = SdlIsOnTheWaylandCompositor() || (!g_xNamed && g_waylandNamed)
                           ? g_waylandLine
                       : g_xNamed ? g_xLine
                                  : g_otherLine;
    // Where even this write fails, the status still says it.
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, line, std::strlen(line));
    _exit(1);
}

void Stop(int signal)
{
    if (g_polling != 0) {
        g_stopRequested = 1;
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Makes a line the alarm may print: format has the display's name (%s) before the seconds
// of the watch (%u), or, where no display is named, the seconds alone.
void WatchLine(const char* format, const char* name, char (&line)[sizeof g_xLine])
{
    char text[400];
    if (name != nullptr) {
        SDL_snprintf(text, sizeof text, format, name, kStartSeconds);
    } else {
        SDL_snprintf(text, sizeof text, format, kStartSeconds);
    }
    FormatFailureLine(line, sizeof line, "CSDL::Init", text);
    SDL_strlcat(line, "\n", sizeof line);
}

} // namespace

void WatchTheStart()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    g_xNamed = display != nullptr && *display != '\0';
    g_waylandNamed = wayland != nullptr && *wayland != '\0';
    WatchLine("The X server on %s did not answer within %u s", g_xNamed ? display : "", g_xLine);
    WatchLine("The Wayland compositor on %s did not answer within %u s",
              g_waylandNamed ? wayland : "", g_waylandLine);
    WatchLine("No display answered within %u s", nullptr, g_otherLine);
    struct sigaction action {};
    action.sa_handler = TimeIsUp;
    sigemptyset(&action.sa_mask);
    // An alarm that finds the program failing returns: the failure's line goes on being
    // written.
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &g_alarmBefore);
    action.sa_flags = 0;
    // SDL puts its own handlers only where none is, as here; a signal that the user's shell
    // ignores stays ignored.
    if (SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE) == SDL_FALSE) {
        for (const int signal : {SIGINT, SIGTERM}) {
            struct sigaction before {};
            sigaction(signal, nullptr, &before);
            if (before.sa_handler == SIG_DFL) {
                action.sa_handler = Stop;
                sigaction(signal, &action, nullptr);
            }
        }
    }
    g_watching = 1;
    alarm(kStartSeconds);
}

void EndTheStartWatch()
{
    if (g_watching == 0) {
        return;
    }
    g_watching = 0;
    alarm(0);
    sigaction(SIGALRM, &g_alarmBefore, nullptr);
}

void PassOnAStopRequest()
{
    g_polling = 1;
    if (g_stopRequested != 0) {
        g_stopRequested = 0;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}
