#include "display/CScreen.h"

#include <cstring>

#include "display/PixelWords.h"
#include "sdl/CSDL.h"

CScreen g_screen;

namespace {

std::int64_t PixelCount(const CScreen& screen)
{
    return std::int64_t{screen.width} * screen.height;
}

} // namespace

void CScreen::Open(const char* title, int w, int h)
{
    g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    width = w;
    height = h;
    // On a scaled display SDL then gives the window a drawable in device pixels, and the
    // renderer enlarges the frame by nearest neighbour: each pixel one sharp block. Without
    // it the compositor or the system enlarges a window-sized bitmap, and blurs it.
    window = g_sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    renderer = g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CScreen::CreateFrameBuffer()
{
    texture = g_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  width, height);
    // SDL has just accepted width x height as a texture, so the count is positive.
    const auto count = static_cast<std::size_t>(PixelCount(*this));
    pixels = new CColor[count];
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
