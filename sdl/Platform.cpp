#include "sdl/Platform.h"

#include <SDL.h>

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#endif

namespace {

// On an X server of depth 16, SDL 2.26 prefers a DirectColor visual and fills its colormap
// with a ramp made for 8-bit channels: once a window manager installs that colormap, every
// zero red or blue shows as 8. TrueColor visuals show the frame as it is. The user's own
// setting, if any, stands; only SDL's x11 driver reads it.
void AskForTrueColorVisuals()
{
    SDL_setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
}

#ifdef _WIN32
bool g_consoleLetGo = false;

// A console program started from Explorer or the Start menu gets a console window of its
// own, which would stand beside the picture and take a failure line with it when it
// closes: it is let go, and a failure is shown in a message box instead. Started from a
// terminal, the console is shared with the terminal's shell; with stdout redirected, the
// line goes to the file or pipe; a console with no window (Wine's in a Unix terminal) is
// that terminal. These stay as they are.
void LetAConsoleOfOurOwnGo()
{
    DWORD processes[2];
    DWORD mode = 0;
    const bool ownConsole = GetConsoleProcessList(processes, 2) == 1;
    const bool stdoutIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    if (ownConsole && stdoutIsConsole && IsWindowVisible(GetConsoleWindow()) != 0 &&
        FreeConsole() != 0) {
        g_consoleLetGo = true;
    }
}
#else
void LetAConsoleOfOurOwnGo() {}
#endif

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
bool Offered(const char* name)
{
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether a compositor accepts connections where WAYLAND_DISPLAY points, found as
// libwayland finds it: a full path as it is, a name in XDG_RUNTIME_DIR.
bool WaylandCompositorListens()
{
    std::string path = SDL_getenv("WAYLAND_DISPLAY");
    if (path[0] != '/') {
        const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') {
            return false;
        }
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    // Non-blocking: a compositor too busy to take the connection at once counts as absent.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    const bool listens =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return listens;
}
#endif

// SDL 2.26 tries X11 before Wayland, so on a Wayland desktop the window would go through
// XWayland, and a scaled output would show it as a bitmap enlarged and blurred by the
// compositor. Where a compositor listens, its own driver comes first and X11 is the
// fallback. A compositor that is not there is left out, so that with no display at all
// the failure is SDL's own search's. A driver the user names still decides.
void PreferWaylandOverXWayland()
{
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && Offered("DISPLAY") &&
        Offered("WAYLAND_DISPLAY") && WaylandCompositorListens()) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland,x11", SDL_HINT_DEFAULT);
    }
#endif
}

// Windows stretches the window of a program that does not declare itself aware of scaled
// desktops as a bitmap, blurring every pixel. With this hint SDL declares it, sizes the
// window in points, and the renderer enlarges the frame by nearest neighbour. The hint
// must be there before SDL starts; SDL_WINDOWS_DPI_SCALING in the environment still wins.
void AskForDpiScaling()
{
#ifdef _WIN32
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "1", SDL_HINT_DEFAULT);
#endif
}

// In a page, SDL's software renderer would draw the window-sized frame into the top-left
// corner of a canvas sized in device pixels: a quarter of it at a ratio of 2. The page
// enlarges a canvas left in points by nearest neighbour itself (image-rendering: pixelated),
// sharp through either renderer, so SDL leaves the canvas in points.
void KeepTheCanvasInPoints()
{
#ifdef __EMSCRIPTEN__
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1", SDL_HINT_DEFAULT);
#endif
}

} // namespace

void PrepareSdl()
{
    AskForTrueColorVisuals();
    PreferWaylandOverXWayland();
    AskForDpiScaling();
    KeepTheCanvasInPoints();
    LetAConsoleOfOurOwnGo();
}

#ifdef _WIN32
void ShowFailureWhereStdoutIsSeenByNoOne(const char* line)
{
    if (!g_consoleLetGo) {
        return;
    }
    wchar_t text[1280];
    if (MultiByteToWideChar(CP_UTF8, 0, line, -1, text, 1280) == 0) {
        text[0] = L'\0';
    }
    MessageBoxW(nullptr, text, L"Quorvath", MB_OK | MB_ICONERROR);
}
#else
void ShowFailureWhereStdoutIsSeenByNoOne(const char* /*line*/) {}
#endif
