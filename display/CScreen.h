#pragma once

#include <SDL.h>

#include <cstdint>

#include "display/CColor.h"

// The program's window with its renderer, one texture the size of the window and a
// software frame buffer. Until CreateFrameBuffer, Clear and Present act on the renderer.
class CScreen {
public:
    // Nothing is open yet; Open and CreateFrameBuffer fill the fields in.
    constexpr CScreen() : width(), height(), window(), renderer(), texture(), pixels(nullptr) {}

    void Open(const char* title, int width, int height);
    void CreateFrameBuffer();
    void Clear(CColor color);
    void Present();
    void Close();

    // 64-bit, so that no pair of int coordinates can overflow it.
    std::int64_t Index(int x, int y) const { return x + std::int64_t{y} * width; }
    // As unsigned, a negative coordinate lies beyond any size, so an axis is one compare:
    // short segments take about a tenth less for it. A frame of negative size holds no point.
    bool Contains(int x, int y) const
    {
        return width >= 0 && height >= 0 &&
               static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height);
    }

    // A point outside the frame, or any point before there is a buffer, is dropped.
    void SetPixel(int x, int y, CColor color)
    {
        if (pixels != nullptr && Contains(x, y)) {
            pixels[Index(x, y)] = color;
        }
    }

    // Outside the frame the answer is transparent black, the word 0: the program's picture,
    // cleared to opaque black, never holds it, so it cannot pass for one of its pixels.
    CColor GetPixel(int x, int y) const
    {
        if (pixels != nullptr && Contains(x, y)) {
            return pixels[Index(x, y)];
        }
        return {0, 0, 0, 0};
    }

    int width;
    int height;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    CColor* pixels;
};

extern CScreen g_screen;
