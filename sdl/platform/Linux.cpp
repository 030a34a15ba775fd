// The platform on Linux and the other Unix desktops, where SDL shows the window through X11
// or Wayland. What these need at more length lives in the files beside this one: the probes
// of the Wayland compositor and of a refusing X server, the guard of a lost compositor and
// the watch of the start.
//
//   when                  what
//   before SDL starts     the start watched: a display that never answers is a failure
//                         SDL_VIDEO_X11_NODIRECTCOLOR=1: TrueColor visuals
//                         SDL_VIDEO_WAYLAND_PREFER_LIBDECOR=1: a window of fixed size
//                         SDL_VIDEODRIVER: wayland first where SDL can draw there, x11 alone
//                           beside a compositor without a seat or that does not answer
//   before the renderer   SDL_RENDER_DRIVER=software, SDL_FRAMEBUFFER_ACCELERATION=0 on X11
//                         SDL_RENDER_OPENGL_SHADERS=0 on Wayland
//   on a failure          why no display answered, or which was lost
//
// Settings are environment variables and hints at default priority: where the user's
// environment names the same setting, the user's stands.

#include <SDL.h>

#include <cstdlib>

#include "sdl/Failure.h"
#include "sdl/Platform.h"
#include "sdl/platform/WaylandGuard.h"
#include "sdl/platform/WaylandProbe.h"
#include "sdl/platform/XServerProbe.h"

namespace {

// On an X server of depth 16, SDL 2.26 prefers a DirectColor visual and fills its colormap
// with a ramp made for 8-bit channels: once a window manager installs that colormap, every
// zero red or blue shows as 8. TrueColor visuals show the frame as it is.
void AskForTrueColorVisuals()
{
    SDL_setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
}

// On a compositor that offers xdg-decoration, SDL 2.26 sets no fixed size on its own path:
// sway tiles the window and KWin offers to maximize it, and SDL stretches the picture to
// whatever size it is given. A compositor that answers the request with client-side
// decorations (cage) leaves SDL with a surface it never gives a role again, and the screen
// stays black. Through libdecor, SDL fixes the size to 640x480 and keeps its window on
// either answer.
void DecorateThroughLibdecor()
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1", SDL_HINT_DEFAULT);
}

// SDL 2.26 tries X11 before Wayland, so on a Wayland desktop the window would go through
// XWayland, and a scaled output would show it as a bitmap enlarged and blurred by the
// compositor. Where the compositor offers a seat and SDL can load EGL to draw there, its
// own driver comes first and X11 is the fallback. Beside a compositor without a seat, where
// SDL's wayland driver would crash, or one that does not answer, where it would wait for
// good, only X11 is tried; with no X server to go to, SDL is not started at all. A
// compositor that is not there is left to SDL's own search, so that with no display at all
// the failure is that search's. A driver the user names still decides.
bool ChooseBetweenWaylandAndX11()
{
    const auto offered = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (TheUserNamedAVideoDriver()) {
        return true;
    }
    // SDL reads the variable before its hint, so an empty one would hide the choice below.
    unsetenv("SDL_VIDEODRIVER");
    if (!offered("WAYLAND_DISPLAY")) {
        return true;
    }
    const WaylandOffer offer = AskTheWaylandCompositor();
    const bool unusable = offer == WaylandOffer::NoSeat || offer == WaylandOffer::NoAnswer;
    if (offer == WaylandOffer::NoSeat && !offered("DISPLAY")) {
        SayTheWaylandCompositorOffersNoSeat(SDL_getenv("WAYLAND_DISPLAY"));
        return false;
    }
    if (offer == WaylandOffer::NoAnswer && !offered("DISPLAY")) {
        SayTheWaylandCompositorDidNotAnswer(SDL_getenv("WAYLAND_DISPLAY"), kWaylandAnswerSeconds);
        return false;
    }
    if (unusable) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
    } else if (offer == WaylandOffer::Seat && offered("DISPLAY") && EglLoads()) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland,x11", SDL_HINT_DEFAULT);
    }
    return true;
}

// On X11, SDL 2.26's renderers draw through OpenGL (GLX and Mesa), which fails in setups
// where X11 itself shows a window well: ssh -X, servers without GLX, indirect GLX, no libGL
// or no Mesa drivers, a small address space. The program still asks for an accelerated
// renderer, but one frame drawn once needs none of that: on X11 it takes SDL's software
// renderer, which puts the frame into the window with MIT-SHM or XPutImage, and keeps
// SDL's window surface off OpenGL too. It starts sooner and with far less memory
// (docs/speed.md).
void DrawInSoftwareOnX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
}

// On Wayland SDL 2.26 draws through EGL whatever the renderer, and its OpenGL renderer
// compiles its whole set of shaders when it is created. One texture copied once at its own
// size, or enlarged by whole factors, needs none: OpenGL's fixed functions copy it as
// exactly, and the start takes less time and memory.
void CopyWithoutShadersOnWayland()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "wayland") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_OPENGL_SHADERS, "0", SDL_HINT_DEFAULT);
    }
}

} // namespace

bool PrepareSdl()
{
    AskForTrueColorVisuals();
    DecorateThroughLibdecor();
    return ChooseBetweenWaylandAndX11();
}

void PrepareRenderer()
{
    DrawInSoftwareOnX11();
    CopyWithoutShadersOnWayland();
}

bool ExplainTheMissingDisplay()
{
    return ExplainAnUnreachableWaylandCompositor() || ExplainARefusingXServer();
}

void ExplainALostDisplay()
{
    ExplainALostWaylandCompositor();
}

// The wait loop has the thread to itself.
void GiveTheBrowserItsTurn() {}
