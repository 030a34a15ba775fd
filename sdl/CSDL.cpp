#include "sdl/CSDL.h"

#include <cstdio>
#include <cstdlib>

#include "sdl/Platform.h"

CSDL g_sdl;

namespace {

// Where the user named no video driver, whether SDL found no display it can show a window
// on. SDL 2.26 then falls back to its offscreen driver: the window exists only in memory,
// no one can see or close it, and the program would wait for ever (later SDLs use offscreen
// only when it is asked for). Given the drivers to try, as the program gives them beside a
// Wayland compositor, it fails instead, saying that they are not available.
bool FoundNoDisplay(bool started)
{
    if (TheUserNamedAVideoDriver()) {
        return false;
    }
    if (started) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && SDL_strcmp(driver, "offscreen") == 0;
    }
    const char* tried = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (tried == nullptr) {
        return false;
    }
    char unavailable[256];
    SDL_snprintf(unavailable, sizeof unavailable, "%s not available", tried);
    return SDL_strcmp(SDL_GetError(), unavailable) == 0;
}

} // namespace

void CSDL::Init(Uint32 flags)
{
    calling = "CSDL::Init";
    WatchTheStart();
    if (!PrepareSdl()) {
        ErrorExit("CSDL::Init");
    }
    const bool started = SDL_Init(flags) == 0;
    if ((flags & SDL_INIT_VIDEO) != 0 && FoundNoDisplay(started)) {
        if (!ExplainTheMissingDisplay()) {
            SDL_SetError("No available video device");
        }
        ErrorExit("CSDL::Init");
    }
    if (!started) {
        ErrorExit("CSDL::Init");
    }
    EndTheStartWatch();
}

int CSDL::GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect)
{
    calling = "CSDL::GetDisplayUsableBounds";
    return SDL_GetDisplayUsableBounds(displayIndex, rect);
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    calling = "CSDL::CreateWindow";
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr) {
        ErrorExit("CSDL::CreateWindow");
    }
    return window;
}

void CSDL::DestroyWindow(SDL_Window* window)
{
    calling = "CSDL::DestroyWindow";
    SDL_DestroyWindow(window);
}

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    calling = "CSDL::CreateRenderer";
    PrepareRenderer();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer == nullptr) {
        ErrorExit("CSDL::CreateRenderer");
    }
    return renderer;
}

void CSDL::DestroyRenderer(SDL_Renderer* renderer)
{
    calling = "CSDL::DestroyRenderer";
    SDL_DestroyRenderer(renderer);
}

void CSDL::Quit()
{
    calling = "CSDL::Quit";
    SDL_Quit();
}

void CSDL::Delay(Uint32 ms)
{
    calling = "CSDL::Delay";
    SDL_Delay(ms);
}

int CSDL::PollEvent(SDL_Event* event)
{
    calling = "CSDL::PollEvent";
    PassOnAStopRequest();
    return SDL_PollEvent(event);
}

void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    calling = "CSDL::SetRenderDrawColor";
    if (SDL_SetRenderDrawColor(renderer, r, g, b, a) != 0) {
        ErrorExit("CSDL::SetRenderDrawColor");
    }
}

void CSDL::RenderClear(SDL_Renderer* renderer)
{
    calling = "CSDL::RenderClear";
    if (SDL_RenderClear(renderer) != 0) {
        ErrorExit("CSDL::RenderClear");
    }
}

void CSDL::RenderPresent(SDL_Renderer* renderer)
{
    calling = "CSDL::RenderPresent";
    SDL_RenderPresent(renderer);
}

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    calling = "CSDL::CreateTexture";
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, w, h);
    if (texture == nullptr) {
        ErrorExit("CSDL::CreateTexture");
    }
    return texture;
}

void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    calling = "CSDL::UpdateTexture";
    if (SDL_UpdateTexture(texture, rect, pixels, pitch) != 0) {
        ErrorExit("CSDL::UpdateTexture");
    }
}

void CSDL::DestroyTexture(SDL_Texture* texture)
{
    calling = "CSDL::DestroyTexture";
    SDL_DestroyTexture(texture);
}

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                      const SDL_Rect* dstrect)
{
    calling = "CSDL::RenderCopy";
    if (SDL_RenderCopy(renderer, texture, srcrect, dstrect) != 0) {
        ErrorExit("CSDL::RenderCopy");
    }
}

Uint64 CSDL::GetPerformanceCounter()
{
    calling = "CSDL::GetPerformanceCounter";
    return SDL_GetPerformanceCounter();
}

Uint64 CSDL::GetPerformanceFrequency()
{
    calling = "CSDL::GetPerformanceFrequency";
    return SDL_GetPerformanceFrequency();
}

void CSDL::OutOfMemoryExit(const char* where)
{
    SDL_OutOfMemory();
    ErrorExit(where);
}

void CSDL::FormatFailureLine(char* line, std::size_t size, const char* where, const char* text)
{
    std::snprintf(line, size, "Error in %s : %s", where, text);
    for (char* at = line; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7F) {
            *at = '?';
        }
    }
}

void CSDL::ErrorExit(const char* where)
{
    // The alarm of a start that takes too long prints a line of its own.
    EndTheStartWatch();
    ExplainALostDisplay();
    // SDL's messages are at most 1 KB long.
    char line[1280];
    FormatFailureLine(line, sizeof line, where, SDL_GetError());
    std::printf("%s\n", line);
    ShowFailureWhereStdoutIsSeenByNoOne(line);
    // exit, not _exit: it flushes stdout, which may be a pipe or a file.
    std::exit(1);
}
