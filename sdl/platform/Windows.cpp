// The platform on Windows.
//
//   when                  what
//   before SDL starts     SDL_WINDOWS_DPI_SCALING=1
//                         a console of the program's own let go
//   on a failure          the failure line in a message box, where the console was let go
//
// Settings are hints at default priority: where the user's environment names the same
// setting, the user's stands.

#include <SDL.h>
#include <windows.h>

#include "sdl/Failure.h"
#include "sdl/Platform.h"

namespace {

// Windows stretches the window of a program that does not declare itself aware of scaled
// desktops as a bitmap, blurring every pixel. With this hint SDL declares it, sizes the
// window in points, and the renderer enlarges the frame by nearest neighbour. The hint
// must be there before SDL starts.
void AskForDpiScaling()
{
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "1", SDL_HINT_DEFAULT);
}

// The failure line, which reaches no one on stdout, until the user dismisses it.
void ShowInAMessageBox(const char* line)
{
    wchar_t text[1280];
    if (MultiByteToWideChar(CP_UTF8, 0, line, -1, text, 1280) == 0) {
        text[0] = L'\0';
    }
    MessageBoxW(nullptr, text, L"Quorvath", MB_OK | MB_ICONERROR);
}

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
        AlsoShowFailuresThrough(ShowInAMessageBox);
    }
}

} // namespace

bool PrepareSdl()
{
    AskForDpiScaling();
    LetAConsoleOfOurOwnGo();
    return true;
}

// SDL's default renderer on Windows, Direct3D, works wherever a window shows.
void PrepareRenderer() {}

// SDL's own words say why its windows driver did not start.
bool ExplainTheMissingDisplay()
{
    return false;
}

// The desktop does not go away under a running program.
void ExplainALostDisplay() {}

// Windows starts the program at once; there is no display server to wait for.
void WatchTheStart() {}
void EndTheStartWatch() {}
void PassOnAStopRequest() {}

// The wait loop has the thread to itself.
void GiveTheBrowserItsTurn() {}
