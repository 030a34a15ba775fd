#include "sdl/Platform.h"

#include <SDL.h>

#ifdef _WIN32
#include <windows.h>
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

} // namespace

void PrepareSdl()
{
    AskForTrueColorVisuals();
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
