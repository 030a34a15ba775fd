#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Fills count pixels from first on. Copying the colour as one 32-bit word lets the
// compiler store several pixels at once; g++ stores a four-byte struct one at a time.
inline void FillPixels(CColor* first, std::size_t count, CColor color)
{
    std::uint32_t word;
    std::memcpy(&word, &color, sizeof word);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(static_cast<void*>(first + i), &word, sizeof word);
    }
}
