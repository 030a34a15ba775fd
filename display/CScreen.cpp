#include "display/CScreen.h"

#include <cstring>
#include <new>

#include "display/PixelWords.h"
#include "sdl/CSDL.h"

CScreen g_screen;

namespace {

std::int64_t PixelCount(const CScreen& screen)
{
    return std::int64_t{screen.width} * screen.height;
}

// SDL centres a new window on the screen. One that does not fit the screen's usable area
// would start above or left of the screen, and the picture, which is drawn from the
// top-left corner, would be off it: on that axis the window starts at the area's edge.
// Where it fits, SDL places it as ever.
void Place(int width, int height, int* x, int* y)
{
    *x = SDL_WINDOWPOS_UNDEFINED;
    *y = SDL_WINDOWPOS_UNDEFINED;
    SDL_Rect area{};
    if (g_sdl.GetDisplayUsableBounds(0, &area) != 0) {
        return;
    }
    if (width > area.w) {
        *x = area.x;
    }
    if (height > area.h) {
        *y = area.y;
    }
}

} // namespace

void CScreen::Open(const char* title, int w, int h)
{
    g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    width = w;
    height = h;
    int x = 0;
    int y = 0;
    Place(width, height, &x, &y);
    // On a scaled display SDL then gives the window a drawable in device pixels, and the
    // renderer enlarges the frame by nearest neighbour: each pixel one sharp block. Without
    // it the compositor or the system enlarges a window-sized bitmap, and blurs it.
    window =
        g_sdl.CreateWindow(title, x, y, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    renderer = g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CScreen::CreateFrameBuffer()
{
    texture = g_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  width, height);
    // SDL has just accepted width x height as a texture, so the count is positive.
    const auto count = static_cast<std::size_t>(PixelCount(*this));
    // Without throwing: a frame buffer that does not fit the memory the process may have
    // is a failure like SDL's own, with its line and status 1, not an abort.
    pixels = new (std::nothrow) CColor[count];
    if (pixels == nullptr) {
        g_sdl.OutOfMemoryExit("CScreen::CreateFrameBuffer");
    }
    // A fresh frame is the word 0, transparent black, until the first Clear.
    std::memset(static_cast<void*>(pixels), 0, count * sizeof(CColor));
}

void CScreen::Clear(CColor color)
{
    if (pixels == nullptr) {
        g_sdl.SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
        g_sdl.RenderClear(renderer);
        return;
    }
    const std::int64_t count = PixelCount(*this);
    if (count > 0) {
        FillPixels(pixels, static_cast<std::size_t>(count), color);
    }
}

void CScreen::Present()
{
    if (pixels != nullptr) {
        g_sdl.UpdateTexture(texture, nullptr, pixels, width * static_cast<int>(sizeof(CColor)));
        g_sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    g_sdl.RenderPresent(renderer);
}

void CScreen::Close()
{
    if (pixels != nullptr) {
        delete[] pixels;
        pixels = nullptr;
        g_sdl.DestroyTexture(texture);
    }
    g_sdl.DestroyRenderer(renderer);
    g_sdl.DestroyWindow(window);
    g_sdl.Quit();
}
