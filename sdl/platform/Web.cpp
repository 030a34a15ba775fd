// The platform in a web page (Emscripten).
//
//   when                  what
//   before SDL starts     SDL_VIDEO_HIGHDPI_DISABLED=1
//                         SDL_EMSCRIPTEN_ASYNCIFY=0, over the user's: the build needs it
//   before the renderer   SDL_RENDER_DRIVER=software
//   in the wait loop      the browser's turn after each pass
//
// Settings are hints at default priority, where the user's environment names the same
// setting, the user's stands; the one exception is a setting the build cannot do without.

#include <SDL.h>
#include <emscripten.h>

#include "sdl/Platform.h"

namespace {

// In a page, SDL's software renderer would draw the window-sized frame into the top-left
// corner of a canvas sized in device pixels: a quarter of it at a ratio of 2. The page
// enlarges a canvas left in points by nearest neighbour itself (image-rendering: pixelated),
// sharp through either renderer, so SDL leaves the canvas in points.
void KeepTheCanvasInPoints()
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1", SDL_HINT_DEFAULT);
}

// SDL's web driver would give the browser its turn inside every present, from a function
// that SDL reaches through a pointer; the build saves the state of the wait loop alone, along
// direct calls (-sASYNCIFY_IGNORE_INDIRECT), so a turn taken there would crash the page. The
// wait loop gives the browser its turn right after the present instead.
void LeaveTheBrowsersTurnToTheWaitLoop()
{
    SDL_SetHintWithPriority(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0", SDL_HINT_OVERRIDE);
}

// SDL for the web is built with its software renderer alone, which draws into a 2D canvas
// (scripts/build-web says why), and that renderer is no accelerated one: it has to be asked
// for by name.
void DrawInSoftwareInTheBrowser()
{
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
}

} // namespace

bool PrepareSdl()
{
    KeepTheCanvasInPoints();
    LeaveTheBrowsersTurnToTheWaitLoop();
    return true;
}

void PrepareRenderer()
{
    DrawInSoftwareInTheBrowser();
}

// SDL's own words say why its canvas could not be used.
bool ExplainTheMissingDisplay()
{
    return false;
}

// The page does not lose its canvas under a running program.
void ExplainALostDisplay() {}

// The page starts the program once its canvas is there; nothing to wait for.
void WatchTheStart() {}
void EndTheStartWatch() {}
void PassOnAStopRequest() {}

void GiveTheBrowserItsTurn()
{
    // With Asyncify the wait loop stays as it is: its state is saved, the browser runs its
    // events and paints, and the loop goes on where it was.
    emscripten_sleep(0);
}
