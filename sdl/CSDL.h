#pragma once

#include <SDL.h>

// The one door to SDL. Every call is forwarded unchanged; the calls that can fail
// are checked, and a failure ends the process with one line naming the wrapper.
class CSDL {
public:
    // Also fails where video was asked for and SDL found no display to show a window on
    // (SDL 2.26 would draw into memory instead): as "No available video device", or, where
    // a display was named, saying why it did not answer (a compositor that is not there,
    // an X server that refuses the program). And before SDL starts, where the only display
    // is a Wayland compositor without a seat, on which SDL would crash, or one that does not
    // answer; and where a display keeps SDL waiting past kStartSeconds (sdl/platform/StartWatch.h).
    void Init(Uint32 flags);
    // Unchecked: a program that cannot learn the area can still open its window.
    int GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect);
    SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
    void DestroyWindow(SDL_Window* window);
    SDL_Renderer* CreateRenderer(SDL_Window* window, int index, Uint32 flags);
    void DestroyRenderer(SDL_Renderer* renderer);
    void Quit();
    void Delay(Uint32 ms);
    int PollEvent(SDL_Event* event);
    void SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    void RenderClear(SDL_Renderer* renderer);
    void RenderPresent(SDL_Renderer* renderer);
    SDL_Texture* CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
    void UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    void DestroyTexture(SDL_Texture* texture);
    void RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                    const SDL_Rect* dstrect);
    Uint64 GetPerformanceCounter();
    Uint64 GetPerformanceFrequency();

    // Prints "Error in <where> : <SDL's error text>" on stdout and exits with status 1
    // (sdl/Failure.h). Nothing is released: the process is ending anyway.
    [[noreturn]] void ErrorExit(const char* where);
    // The same for an allocation of the program's own, with SDL's words for it.
    [[noreturn]] void OutOfMemoryExit(const char* where);
};

extern CSDL g_sdl;
