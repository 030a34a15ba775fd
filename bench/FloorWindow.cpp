#include <SDL.h>

// The least SDL needs to show a frame, the floor of the start benchmark: a 640x480 window,
// its surface filled black but for the one green pixel of the scene that the benchmark
// looks for, one update, then events until the close. The window surface is kept off
// OpenGL, which SDL would otherwise try first on X11.
int main(int /*argc*/, char* /*argv*/[])
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          640, 480, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const SDL_Rect marker{30, 0, 1, 1};
    SDL_FillRect(surface, &marker, SDL_MapRGB(surface->format, 0, 255, 0));
    SDL_UpdateWindowSurface(window);
    // Polled, not waited for: SDL 2.26's SDL_WaitEvent wakes itself through an X connection
    // of its own, whose message can meet the window already destroyed at the close, and
    // Xlib's default error handler then ends the process with status 1.
    for (bool quit = false; !quit;) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            quit = quit || event.type == SDL_QUIT;
        }
        SDL_Delay(1);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
