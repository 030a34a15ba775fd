/*
 * Passes calls on to SDL, first giving BeginCall the wrapper's own name, so that a failure met
 * inside SDL can be put down to that call. Where a result is checked, a bad one goes to ErrorExit,
 * which does not return, so callers get windows, renderers and textures that are never null. Init
 * has to come before the window, the window before its renderer, and the renderer before its
 * textures.
 */
#include "sdl/CSDL.h"

#include "sdl/Failure.h"
#include "sdl/Platform.h"

CSDL g_sdl;

void CSDL::Init(Uint32 flags)
{
    BeginCall("CSDL::Init");
    WatchTheStart();
    // False means SDL must not be started at all; the reason is already set as SDL's error, which
    // ErrorExit prints.
    if (!PrepareSdl()) {
        ErrorExit("CSDL::Init");
    }
    // Kept rather than tested at once: success on the offscreen driver also counts as no display,
    // so FoundNoDisplay has to see either outcome first.
    const bool started = SDL_Init(flags) == 0;
    if ((flags & SDL_INIT_VIDEO) != 0 && !TheUserNamedAVideoDriver() && FoundNoDisplay(started)) {
        // The general message is set only where no closer reason was found, since it would
        // overwrite that reason.
        if (!ExplainTheMissingDisplay()) {
            SayNoVideoDevice();
        }
        ErrorExit("CSDL::Init");
    }
    // Reached with a failure that is not about a missing display, or with a driver the user named:
    // SDL's own text stands.
    if (!started) {
        ErrorExit("CSDL::Init");
    }
    EndTheStartWatch();
}

int CSDL::GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect)
{
    BeginCall("CSDL::GetDisplayUsableBounds");
    // The caller has to test the result before relying on rect, as a negative one does not end the
    // program here.
    return SDL_GetDisplayUsableBounds(displayIndex, rect);
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    BeginCall("CSDL::CreateWindow");
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr) {
        ErrorExit("CSDL::CreateWindow");
    }
    return window;
}

void CSDL::DestroyWindow(SDL_Window* window)
{
    BeginCall("CSDL::DestroyWindow");
    SDL_DestroyWindow(window);
}

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    BeginCall("CSDL::CreateRenderer");
    // Reads the current video driver and sets render hints, so it belongs after Init and before
    // SDL_CreateRenderer, which reads them.
    PrepareRenderer();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer == nullptr) {
        ErrorExit("CSDL::CreateRenderer");
    }
    return renderer;
}

void CSDL::DestroyRenderer(SDL_Renderer* renderer)
{
    BeginCall("CSDL::DestroyRenderer");
    SDL_DestroyRenderer(renderer);
}

void CSDL::Quit()
{
    BeginCall("CSDL::Quit");
    SDL_Quit();
}

void CSDL::Delay(Uint32 ms)
{
    BeginCall("CSDL::Delay");
    SDL_Delay(ms);
}

// Returns 0 once the queue is empty, which CSystem::PollEvent takes as the end of a burst of
// window events.
int CSDL::PollEvent(SDL_Event* event)
{
    BeginCall("CSDL::PollEvent");
    PassOnAStopRequest();
    return SDL_PollEvent(event);
}

void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    BeginCall("CSDL::SetRenderDrawColor");
    if (SDL_SetRenderDrawColor(renderer, r, g, b, a) != 0) {
        ErrorExit("CSDL::SetRenderDrawColor");
    }
}

void CSDL::RenderClear(SDL_Renderer* renderer)
{
    BeginCall("CSDL::RenderClear");
    if (SDL_RenderClear(renderer) != 0) {
        ErrorExit("CSDL::RenderClear");
    }
}

void CSDL::RenderPresent(SDL_Renderer* renderer)
{
    BeginCall("CSDL::RenderPresent");
    SDL_RenderPresent(renderer);
}

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    BeginCall("CSDL::CreateTexture");
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, w, h);
    if (texture == nullptr) {
        ErrorExit("CSDL::CreateTexture");
    }
    return texture;
}

void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    BeginCall("CSDL::UpdateTexture");
    if (SDL_UpdateTexture(texture, rect, pixels, pitch) != 0) {
        ErrorExit("CSDL::UpdateTexture");
    }
}

void CSDL::DestroyTexture(SDL_Texture* texture)
{
    BeginCall("CSDL::DestroyTexture");
    SDL_DestroyTexture(texture);
}

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                      const SDL_Rect* dstrect)
{
    BeginCall("CSDL::RenderCopy");
    if (SDL_RenderCopy(renderer, texture, srcrect, dstrect) != 0) {
        ErrorExit("CSDL::RenderCopy");
    }
}

Uint64 CSDL::GetPerformanceCounter()
{
    BeginCall("CSDL::GetPerformanceCounter");
    return SDL_GetPerformanceCounter();
}

// Ticks per second, the divisor for counter differences: 3,000,000 ticks at 1,000,000,000 a second
// make 3 ms in CSystem::ElapsedMs.
Uint64 CSDL::GetPerformanceFrequency()
{
    BeginCall("CSDL::GetPerformanceFrequency");
    return SDL_GetPerformanceFrequency();
}

void CSDL::OutOfMemoryExit(const char* where)
{
    // Replaces whatever error text SDL still held, so it has to come before ErrorExit reads it.
    SDL_OutOfMemory();
    ErrorExit(where);
}

void CSDL::ErrorExit(const char* where)
{
    // A checked call that fails once SDL has lost its display says so, not SDL's text of the
    // moment.
    ExplainALostDisplay();
    FailIn(where);
}
