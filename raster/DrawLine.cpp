#include "raster/DrawLine.h"

#include <cstddef>

#include "display/CScreen.h"
#include "raster/CLineStepper.h"

namespace {

// Below this many pixels on both axes a segment is short (the kind a wireframe or a plot
// draws): picking a loop and mispredicting its branches would cost more than its stores.
constexpr std::ptrdiff_t kShort = 16;

// How a segment steps through the buffer: the offset moves by majorStep for every pixel
// and by minorStep as well whenever the error term reaches 0.
struct Steps {
    std::ptrdiff_t major;
    std::ptrdiff_t twoMajor;
    std::ptrdiff_t twoMinor;
    std::ptrdiff_t majorStep;
    std::ptrdiff_t minorStep;
};

Steps StepsOf(std::ptrdiff_t adx, std::ptrdiff_t ady, std::ptrdiff_t stepX, std::ptrdiff_t stepY)
{
    // Exact diagonals are x-major.
    const bool xMajor = adx >= ady;
    const std::ptrdiff_t major = xMajor ? adx : ady;
    const std::ptrdiff_t minor = xMajor ? ady : adx;
    return {major, 2 * major, 2 * minor, xMajor ? stepX : stepY, xMajor ? stepY : stepX};
}

// The loops count pixels rather than compare offsets, so that their exit does not wait
// on the error term.

// One loop for every direction, and masks instead of a branch on the error term.
void DrawShort(CColor* pixels, std::ptrdiff_t at, const Steps& s, CColor color)
{
    std::ptrdiff_t err = -s.major;
    for (std::ptrdiff_t n = s.major; n >= 0; --n, at += s.majorStep) {
        pixels[at] = color;
        err += s.twoMinor;
        const std::ptrdiff_t step = -static_cast<std::ptrdiff_t>(err >= 0); // all ones, or 0
        at += s.minorStep & step;
        err -= s.twoMajor & step;
    }
}

// A plain branch: on long segments it is predicted well enough to beat masks.
void DrawSloped(CColor* pixels, std::ptrdiff_t at, const Steps& s, CColor color)
{
    std::ptrdiff_t err = -s.major;
    for (std::ptrdiff_t n = s.major;; at += s.majorStep) {
        pixels[at] = color;
        if (--n < 0) {
            return;
        }
        err += s.twoMinor;
        if (err >= 0) {
            at += s.minorStep;
            err -= s.twoMajor;
        }
    }
}

// count pixels from offset at on, stepping by step.
void DrawStraight(CColor* pixels, std::ptrdiff_t at, std::ptrdiff_t count, std::ptrdiff_t step,
                  CColor color)
{
    for (; count > 0; --count, at += step) {
        pixels[at] = color;
    }
}

// A segment whose end points are both inside the frame lies inside it all along, so
// nothing here checks a bound. Each case has its own loop, with no test of the case inside
// it, and steps an offset into the buffer by ±1 and ±width instead of working out
// x + y·width for every pixel. The pixels are CLineStepper's, stored from start to end.
void DrawInside(int x0, int y0, int x1, int y1, CColor color)
{
    CColor* const pixels = g_screen.pixels;
    const std::ptrdiff_t width = g_screen.width;
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const std::ptrdiff_t adx = dx < 0 ? -dx : dx;
    const std::ptrdiff_t ady = dy < 0 ? -dy : dy;
    const std::ptrdiff_t stepX = dx < 0 ? -1 : 1;
    const std::ptrdiff_t stepY = dy < 0 ? -width : width;
    const std::ptrdiff_t at = g_screen.Index(x0, y0);

    if (adx < kShort && ady < kShort) {
        DrawShort(pixels, at, StepsOf(adx, ady, stepX, stepY), color);
    } else if (dy == 0) {
        // One run: a fill of whole words beats a store per pixel.
        FillPixels(pixels + (dx < 0 ? at + dx : at), static_cast<std::size_t>(adx) + 1, color);
    } else if (dx == 0) {
        DrawStraight(pixels, at, ady + 1, stepY, color);
    } else if (adx == ady) {
        // Both axes step every time, so there is no error term.
        DrawStraight(pixels, at, adx + 1, stepX + stepY, color);
    } else {
        DrawSloped(pixels, at, StepsOf(adx, ady, stepX, stepY), color);
    }
}

} // namespace

void DrawLine(int x0, int y0, int x1, int y1, CColor color)
{
    if (g_screen.pixels != nullptr && g_screen.Contains(x0, y0) && g_screen.Contains(x1, y1)) {
        if (x0 != x1 || y0 != y1) {
            DrawInside(x0, y0, x1, y1, color);
        }
        return;
    }
    // The segment leaves the frame: walk only the stretch whose major coordinate is
    // inside, and let SetPixel drop what leaves it on the minor axis.
    CLineStepper line(x0, y0, x1, y1);
    line.ClipMajorAxis(g_screen.width, g_screen.height);
    line.Walk([color](int x, int y) { g_screen.SetPixel(x, y, color); });
}
