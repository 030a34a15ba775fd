#pragma once

#include <cstdint>

// One pixel: blue, green, red, alpha in memory, so that on a little-endian machine the
// four bytes read as an SDL_PIXELFORMAT_ARGB8888 word and the buffer needs no conversion.
struct CColor {
    constexpr CColor() : b(0), g(0), r(0), a(255) {}
    constexpr CColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : b(blue), g(green), r(red), a(alpha)
    {}

    std::uint8_t b;
    std::uint8_t g;
    std::uint8_t r;
    std::uint8_t a;
};

static_assert(sizeof(CColor) == 4, "a CColor must be exactly one ARGB8888 word");
