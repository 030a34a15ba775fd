#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

// A picture as 0xAARRGGBB words, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;

    Image() = default;
    Image(int w, int h, std::uint32_t fill) : width(w), height(h), words(std::size_t(w) * h, fill)
    {}
    std::uint32_t& At(int x, int y) { return words[std::size_t(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return words[std::size_t(y) * width + x]; }
    // The words of row y from column x on.
    const std::uint32_t* Row(int x, int y) const { return &words[std::size_t(y) * width + x]; }

    Image Crop(int x, int y, int w, int h) const;
    // Where part stands, word for word, in this picture: the top-left corner of the first
    // place, in rows from the top, or false if it is nowhere.
    bool Find(const Image& part, int* x, int* y) const;
    void SavePpm(const std::string& path) const;
};

// The picture as a display of width x height device pixels shows it when each device pixel
// takes the picture's pixel under its centre (nearest neighbour): at twice the size, each
// pixel an exact 2x2 block; at one and a half, blocks of one or two device pixels a side.
Image Enlarged(const Image& picture, int width, int height);

// Whether shown is picture enlarged to width x height by nearest neighbour, as a renderer does
// it (see NearestEnlargement), saving nothing.
bool ShowsEnlargement(const Image& shown, const Image& picture, int width, int height);

// Whether shown is picture enlarged to width x height by nearest neighbour, as a renderer does
// it: each device pixel the picture's pixel under its centre, or, where the centre falls on
// the edge between two (a tie, which rounding may break either way), one of those two. At a
// whole factor there are no ties, and only exact blocks pass. When shown fails, shown and
// the enlargement by centres are saved as <name>-actual.ppm and <name>-expected.ppm.
::testing::AssertionResult NearestEnlargement(const Image& shown, const Image& picture, int width,
                                              int height, const std::string& name);

// What the renderer's target holds now, read back through SDL.
Image ReadRenderTarget(SDL_Renderer* renderer, int width, int height);
// g_screen's frame buffer, word for word.
Image FrameBuffer();

// Compares two pictures word for word under mask (0x00FFFFFF compares colour only). When
// they differ, both are saved as <name>-actual.ppm and <name>-expected.ppm.
::testing::AssertionResult SameImage(const Image& actual, const Image& expected,
                                     const std::string& name, std::uint32_t mask = 0xFFFFFFFF);
