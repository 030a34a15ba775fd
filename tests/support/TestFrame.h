#pragma once

#include <cstdint>
#include <vector>

#include "Image.h"
#include "display/PixelWords.h"

// Points g_screen at a frame buffer that the test owns, with guard words on both sides
// that nothing may touch, and puts g_screen back as it was afterwards. No SDL is needed:
// drawing only ever touches the buffer.
class TestFrame {
public:
    TestFrame(int width, int height, std::uint32_t fill);
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    std::uint32_t At(int x, int y) const;
    void Set(int x, int y, std::uint32_t word);
    // True when every pixel holds word.
    bool AllAre(std::uint32_t word) const;
    bool GuardsIntact() const;
    Image Picture() const;

private:
    static constexpr std::size_t kGuard = 4096;
    int width;
    int height;
    std::vector<CColor> words;
    CColor* savedPixels;
    int savedWidth;
    int savedHeight;
};
