// libFuzzer target: segments with arbitrary int end points and colours, drawn into frames
// from 1x1 to 300x300 pixels. After each segment the whole frame must equal the one
// expected from the closed form of the line rule, and the guard words on both sides of
// the buffer must be untouched; any difference aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LineModel.h"
#include "display/CScreen.h"
#include "display/PixelWords.h"
#include "raster/DrawLine.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr std::uint32_t kGuardWord = 0xDEADBEEF;

CColor ColorOf(std::uint32_t word)
{
    CColor color;
    std::memcpy(static_cast<void*>(&color), &word, sizeof word);
    return color;
}

[[noreturn]] void Fail(const char* what, int x0, int y0, int x1, int y1, int width, int height)
{
    std::fprintf(stderr, "%s: (%d, %d) to (%d, %d) in a %dx%d frame\n", what, x0, y0, x1, y1, width,
                 height);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(1, 300);
    const int height = input.ConsumeIntegralInRange(1, 300);
    const std::size_t count = std::size_t(width) * height;
    std::vector<CColor> buffer(count + 2 * kGuard, ColorOf(kGuardWord));
    std::vector<std::uint32_t> expected(count, 0);
    CColor* const pixels = buffer.data() + kGuard;
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = ColorOf(0);
    }
    g_screen.width = width;
    g_screen.height = height;
    g_screen.pixels = pixels;

    for (int segment = 0; segment < 8 && input.remaining_bytes() > 0; ++segment) {
        const int x0 = input.ConsumeIntegral<int>();
        const int y0 = input.ConsumeIntegral<int>();
        const int x1 = input.ConsumeIntegral<int>();
        const int y1 = input.ConsumeIntegral<int>();
        const auto word = input.ConsumeIntegral<std::uint32_t>();
        DrawLine(x0, y0, x1, y1, ColorOf(word));

        for (const Point& p : ModelLine(x0, y0, x1, y1, Box{0, 0, width - 1, height - 1})) {
            expected[std::size_t(p.y) * width + p.x] = word;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (WordOf(pixels[i]) != expected[i]) {
                Fail("a pixel differs from the model", x0, y0, x1, y1, width, height);
            }
        }
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (WordOf(buffer[i]) != kGuardWord ||
                WordOf(buffer[kGuard + count + i]) != kGuardWord) {
                Fail("a write outside the buffer", x0, y0, x1, y1, width, height);
            }
        }
        // Reading any point is safe, and outside the frame it reads transparent black.
        const bool inside = x0 >= 0 && x0 < width && y0 >= 0 && y0 < height;
        const std::uint32_t read = WordOf(g_screen.GetPixel(x0, y0));
        if (read != (inside ? expected[std::size_t(y0) * width + x0] : 0U)) {
            Fail("GetPixel read the wrong word", x0, y0, x1, y1, width, height);
        }
    }
    g_screen.pixels = nullptr;
    return 0;
}
