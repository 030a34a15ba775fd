#include "raster/DrawLine.h"

#include <cstddef>

#include "display/CScreen.h"
#include "raster/CLineStepper.h"

namespace {

// Below this many pixels on both axes a segment is short (the kind a wireframe or a plot
// draws): picking a loop and mispredicting its branches would cost more than its stores.
constexpr std::ptrdiff_t kShort = 16;

// A segment whose end points are both inside the frame lies inside it all along, so
// nothing here checks a bound. Each case has its own loop, with no test of the case inside
// it, and steps an offset into the buffer by ±1 and ±width instead of working out
// x + y·width for every pixel. The loops count pixels rather than compare offsets, so
// that their exit does not wait on the error term. The pixels are CLineStepper's, stored
// from start to end.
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
    std::ptrdiff_t at = g_screen.Index(x0, y0);

    if (adx < kShort && ady < kShort) {
        // One loop for every direction, and masks instead of a branch on the error term.
        const bool xMajor = adx >= ady;
        const std::ptrdiff_t major = xMajor ? adx : ady;
        const std::ptrdiff_t twoMajor = 2 * major;
        const std::ptrdiff_t twoMinor = 2 * (xMajor ? ady : adx);
        const std::ptrdiff_t majorStep = xMajor ? stepX : stepY;
        const std::ptrdiff_t minorStep = xMajor ? stepY : stepX;
        std::ptrdiff_t err = -major;
        for (std::ptrdiff_t n = major; n >= 0; --n, at += majorStep) {
            pixels[at] = color;
            err += twoMinor;
            const std::ptrdiff_t step = ~(err >> 63); // all ones once err >= 0
            at += minorStep & step;
            err -= twoMajor & step;
        }
    } else if (dy == 0) {
        // One run: a fill of whole words beats a store per pixel.
        FillPixels(pixels + (dx < 0 ? at + dx : at), static_cast<std::size_t>(adx) + 1, color);
    } else if (dx == 0) {
        for (std::ptrdiff_t n = ady; n >= 0; --n, at += stepY) {
            pixels[at] = color;
        }
    } else if (adx == ady) {
        // Both axes step every time, so there is no error term.
        for (std::ptrdiff_t n = adx; n >= 0; --n, at += stepX + stepY) {
            pixels[at] = color;
        }
    } else {
        // A plain branch: on long segments it is predicted well enough to beat masks.
        const bool xMajor = adx > ady;
        const std::ptrdiff_t major = xMajor ? adx : ady;
        const std::ptrdiff_t twoMajor = 2 * major;
        const std::ptrdiff_t twoMinor = 2 * (xMajor ? ady : adx);
        const std::ptrdiff_t majorStep = xMajor ? stepX : stepY;
        const std::ptrdiff_t minorStep = xMajor ? stepY : stepX;
        std::ptrdiff_t err = -major;
        for (std::ptrdiff_t n = major;; at += majorStep) {
            pixels[at] = color;
            if (--n < 0) {
                break;
            }
            err += twoMinor;
            if (err >= 0) {
                at += minorStep;
                err -= twoMajor;
            }
        }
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
