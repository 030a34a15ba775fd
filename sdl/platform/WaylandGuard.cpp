#include "sdl/platform/WaylandGuard.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

#include "sdl/Failure.h"

// How it works: Debian's SDL links libwayland-client directly, so the dynamic linker binds
// SDL's calls of the wl_display functions below (and libdecor's) to the first definition
// it finds, and the program's own come first: the linker exports them from the program
// because libSDL2 refers to them. Each passes the call on to libwayland-client (dlsym with
// RTLD_NEXT). The three that wait for or dispatch the compositor's events are where SDL
// meets a lost connection, in its start, in its waits for the window's first configure
// and in its event pump; there they end the program with the failure line, inside the
// CSDL call that met it.
//
// Where it does not work: an SDL built to load libwayland-client with dlopen (its
// SDL_WAYLAND_DYNAMIC option, as in SDL's own release builds) looks the functions up in
// that library itself and never calls these; the program then fails as that SDL does.

struct wl_display;

namespace {

using DisplayCall = int (*)(wl_display*);

// The connection SDL holds, errno from a failed connect, and the error of a connection
// that was lost before SDL let it go.
wl_display* g_display = nullptr;
// Read by the start's alarm, which may come while libwayland connects.
volatile bool g_connecting = false;
int g_connectError = 0;
int g_lostError = 0;

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// libwayland-client's own error of the connection: 0 while it stands, else an errno.
int ConnectionError(wl_display* display)
{
    static const auto getError = Next<DisplayCall>("wl_display_get_error");
    return display != nullptr && getError != nullptr ? getError(display) : 0;
}

bool Lost(int error)
{
    if (error == 0) {
        return false;
    }
    SayTheWaylandCompositorWasLost(error);
    return true;
}

int Checked(wl_display* display, int result)
{
    if (result < 0 && display == g_display && Lost(ConnectionError(display))) {
        FailIn(CallUnderWay());
    }
    return result;
}

} // namespace

bool ExplainALostWaylandCompositor()
{
    // SDL holds a connection only while its wayland driver runs.
    return Lost(ConnectionError(g_display));
}

bool SdlIsOnTheWaylandCompositor()
{
    return g_connecting || g_display != nullptr;
}

bool ExplainAnUnreachableWaylandCompositor()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return false;
    }
    if (g_connectError != 0) {
        SayNoWaylandCompositorAnswers(name, g_connectError);
        return true;
    }
    return Lost(g_lostError);
}

extern "C" {

wl_display* wl_display_connect(const char* name)
{
    static const auto next = Next<wl_display* (*)(const char*)>("wl_display_connect");
    g_connecting = true;
    wl_display* display = next(name);
    g_connecting = false;
    g_connectError = display == nullptr ? errno : 0;
    g_display = display;
    return display;
}

void wl_display_disconnect(wl_display* display)
{
    static const auto next = Next<void (*)(wl_display*)>("wl_display_disconnect");
    if (display == g_display) {
        g_lostError = ConnectionError(display);
        g_display = nullptr;
    }
    next(display);
}

int wl_display_dispatch(wl_display* display)
{
    static const auto next = Next<DisplayCall>("wl_display_dispatch");
    return Checked(display, next(display));
}

int wl_display_dispatch_pending(wl_display* display)
{
    static const auto next = Next<DisplayCall>("wl_display_dispatch_pending");
    return Checked(display, next(display));
}

int wl_display_roundtrip(wl_display* display)
{
    static const auto next = Next<DisplayCall>("wl_display_roundtrip");
    return Checked(display, next(display));
}

} // extern "C"
