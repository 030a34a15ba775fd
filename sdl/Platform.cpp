// What differs per platform, one function per setting. A function's code for its platform
// sits in its body under that platform's condition (sdl/PlatformConditions.h); elsewhere
// the body is empty. What one platform needs at more length lives in files of that platform
// alone (WaylandGuard, WaylandProbe, XServerProbe), called from here only.
//
//   when                  what                                          platform
//   before SDL starts     SDL_VIDEO_X11_NODIRECTCOLOR=1: TrueColor      X11
//                         SDL_VIDEODRIVER: wayland first where SDL      Wayland beside X11
//                           can draw there, x11 alone beside a
//                           compositor without a seat
//                         SDL_VIDEO_WAYLAND_PREFER_LIBDECOR=1           Wayland
//                         SDL_WINDOWS_DPI_SCALING=1                     Windows
//                         SDL_VIDEO_HIGHDPI_DISABLED=1                  the web
//                         SDL_EMSCRIPTEN_ASYNCIFY=0, over the user's    the web
//                         a console of the program's own let go         Windows
//   before the renderer   SDL_RENDER_DRIVER=software,                   X11
//                           SDL_FRAMEBUFFER_ACCELERATION=0
//                         SDL_RENDER_DRIVER=software                    the web
//                         SDL_RENDER_OPENGL_SHADERS=0                   Wayland
//   on a failure          why no display answered, or which was lost    X11, Wayland
//                         the failure line in a message box             Windows
//
// Settings are environment variables and hints at default priority: where the user's
// environment names the same setting, the user's stands. The one exception is a setting the
// build cannot do without.

#include "sdl/Platform.h"

#include <SDL.h>

#include "sdl/PlatformConditions.h"

#if QUORVATH_WINDOWS
#include <windows.h>
#endif

#if QUORVATH_X11_AND_WAYLAND
#include <cstdlib>

#include "sdl/WaylandGuard.h"
#include "sdl/WaylandProbe.h"
#include "sdl/XServerProbe.h"
#endif

namespace {

// Whether LetAConsoleOfOurOwnGo let the console go, which only happens on Windows.
[[maybe_unused]] bool g_consoleLetGo = false;

// On an X server of depth 16, SDL 2.26 prefers a DirectColor visual and fills its colormap
// with a ramp made for 8-bit channels: once a window manager installs that colormap, every
// zero red or blue shows as 8. TrueColor visuals show the frame as it is.
void AskForTrueColorVisuals()
{
#if QUORVATH_X11_AND_WAYLAND
    SDL_setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
#endif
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
#if QUORVATH_X11_AND_WAYLAND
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
        SDL_SetError("The Wayland compositor on %s offers no seat (no keyboard, pointer or touch)",
                     SDL_getenv("WAYLAND_DISPLAY"));
        return false;
    }
    if (offer == WaylandOffer::NoAnswer && !offered("DISPLAY")) {
        SDL_SetError("The Wayland compositor on %s did not answer within %d s",
                     SDL_getenv("WAYLAND_DISPLAY"), kWaylandAnswerSeconds);
        return false;
    }
    if (unusable) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
    } else if (offer == WaylandOffer::Seat && offered("DISPLAY") && EglLoads()) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland,x11", SDL_HINT_DEFAULT);
    }
#endif
    return true;
}

// On a compositor that offers xdg-decoration, SDL 2.26 sets no fixed size on its own path:
// sway tiles the window and KWin offers to maximize it, and SDL stretches the picture to
// whatever size it is given. A compositor that answers the request with client-side
// decorations (cage) leaves SDL with a surface it never gives a role again, and the screen
// stays black. Through libdecor, SDL fixes the size to 640x480 and keeps its window on
// either answer.
void DecorateThroughLibdecor()
{
#if QUORVATH_X11_AND_WAYLAND
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1", SDL_HINT_DEFAULT);
#endif
}

// Windows stretches the window of a program that does not declare itself aware of scaled
// desktops as a bitmap, blurring every pixel. With this hint SDL declares it, sizes the
// window in points, and the renderer enlarges the frame by nearest neighbour. The hint
// must be there before SDL starts.
void AskForDpiScaling()
{
#if QUORVATH_WINDOWS
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "1", SDL_HINT_DEFAULT);
#endif
}

// In a page, SDL's software renderer would draw the window-sized frame into the top-left
// corner of a canvas sized in device pixels: a quarter of it at a ratio of 2. The page
// enlarges a canvas left in points by nearest neighbour itself (image-rendering: pixelated),
// sharp through either renderer, so SDL leaves the canvas in points.
void KeepTheCanvasInPoints()
{
#if QUORVATH_WEB
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1", SDL_HINT_DEFAULT);
#endif
}

// SDL's web driver would give the browser its turn inside every present, from a function
// that SDL reaches through a pointer; the build saves the state of the wait loop alone, along
// direct calls (-sASYNCIFY_IGNORE_INDIRECT), so a turn taken there would crash the page. The
// wait loop gives the browser its turn right after the present instead.
void LeaveTheBrowsersTurnToTheWaitLoop()
{
#if QUORVATH_WEB
    SDL_SetHintWithPriority(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0", SDL_HINT_OVERRIDE);
#endif
}

// A console program started from Explorer or the Start menu gets a console window of its
// own, which would stand beside the picture and take a failure line with it when it
// closes: it is let go, and a failure is shown in a message box instead. Started from a
// terminal, the console is shared with the terminal's shell; with stdout redirected, the
// line goes to the file or pipe; a console with no window (Wine's in a Unix terminal) is
// that terminal. These stay as they are.
void LetAConsoleOfOurOwnGo()
{
#if QUORVATH_WINDOWS
    DWORD processes[2];
    DWORD mode = 0;
    const bool ownConsole = GetConsoleProcessList(processes, 2) == 1;
    const bool stdoutIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    if (ownConsole && stdoutIsConsole && IsWindowVisible(GetConsoleWindow()) != 0 &&
        FreeConsole() != 0) {
        g_consoleLetGo = true;
    }
#endif
}

// On X11, SDL 2.26's renderers draw through OpenGL (GLX and Mesa), which fails in setups
// where X11 itself shows a window well: ssh -X, servers without GLX, indirect GLX, no libGL
// or no Mesa drivers, a small address space. The program still asks for an accelerated
// renderer, but one frame drawn once needs none of that: on X11 it takes SDL's software
// renderer, which puts the frame into the window with MIT-SHM or XPutImage, and keeps
// SDL's window surface off OpenGL too. It starts in a third of the time and with a seventh of
// the memory.
void DrawInSoftwareOnX11()
{
#if QUORVATH_X11_AND_WAYLAND
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
#endif
}

// SDL for the web is built with its software renderer alone, which draws into a 2D canvas
// (scripts/build-web says why), and that renderer is no accelerated one: it has to be asked
// for by name.
void DrawInSoftwareInTheBrowser()
{
#if QUORVATH_WEB
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
#endif
}

// On Wayland SDL 2.26 draws through EGL whatever the renderer, and its OpenGL renderer
// compiles its whole set of shaders when it is created. One texture copied once at its own
// size, or enlarged by whole factors, needs none: OpenGL's fixed functions copy it as
// exactly, and the start takes less time and memory.
void CopyWithoutShadersOnWayland()
{
#if QUORVATH_X11_AND_WAYLAND
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "wayland") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_OPENGL_SHADERS, "0", SDL_HINT_DEFAULT);
    }
#endif
}

} // namespace

bool TheUserNamedAVideoDriver()
{
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    return named != nullptr && *named != '\0';
}

bool PrepareSdl()
{
    AskForTrueColorVisuals();
    DecorateThroughLibdecor();
    AskForDpiScaling();
    KeepTheCanvasInPoints();
    LeaveTheBrowsersTurnToTheWaitLoop();
    LetAConsoleOfOurOwnGo();
    return ChooseBetweenWaylandAndX11();
}

void PrepareRenderer()
{
    DrawInSoftwareOnX11();
    DrawInSoftwareInTheBrowser();
    CopyWithoutShadersOnWayland();
}

bool ExplainTheMissingDisplay()
{
#if QUORVATH_X11_AND_WAYLAND
    return ExplainAnUnreachableWaylandCompositor() || ExplainARefusingXServer();
#else
    return false;
#endif
}

void ExplainALostDisplay()
{
#if QUORVATH_X11_AND_WAYLAND
    ExplainALostWaylandCompositor();
#endif
}

void ShowFailureWhereStdoutIsSeenByNoOne([[maybe_unused]] const char* line)
{
#if QUORVATH_WINDOWS
    if (!g_consoleLetGo) {
        return;
    }
    wchar_t text[1280];
    if (MultiByteToWideChar(CP_UTF8, 0, line, -1, text, 1280) == 0) {
        text[0] = L'\0';
    }
    MessageBoxW(nullptr, text, L"Quorvath", MB_OK | MB_ICONERROR);
#endif
}
