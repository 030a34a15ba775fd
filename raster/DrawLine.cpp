#include "raster/DrawLine.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "display/CScreen.h"
#include "display/PixelWords.h"
#include "raster/CLineStepper.h"
#include "raster/FixedSlope.h"

namespace {

// Segments shorter than this on both axes are tiny (the kind a wireframe or a plot draws):
// picking a loop and leaving it would cost more than their stores.
constexpr int kTiny = 8;
constexpr int kDeltas = 2 * kTiny - 1;
// Up to this width every tiny offset, (kTiny - 1)·width + kTiny - 1 at most, fits 32 bits.
constexpr int kTinyWidest = std::numeric_limits<std::int32_t>::max() / kTiny;

// For every tiny delta, the offsets from the start pixel of kTiny stores: the segment's own
// pixels from start to end, then the end pixel again. A tiny segment is then kTiny stores
// at loaded offsets, with no loop to leave early and no error term to wait on. The
// offsets hold for one frame width, and are worked out again when the width changes.
struct TinyOffsets {
    int width = 0;
    std::int32_t offsets[kDeltas][kDeltas][kTiny];
};

TinyOffsets g_tiny;

// The tiny offsets for this width, worked out on first use; null where they would not fit.
// Out of line, so that the tiny path makes no call.
[[gnu::noinline]] const TinyOffsets* TinyOffsetsFor(int width)
{
    if (g_tiny.width == width) {
        return &g_tiny;
    }
    if (width > kTinyWidest) {
        return nullptr;
    }
    for (int dy = 1 - kTiny; dy < kTiny; ++dy) {
        for (int dx = 1 - kTiny; dx < kTiny; ++dx) {
            std::int32_t* const offsets = g_tiny.offsets[dy + kTiny - 1][dx + kTiny - 1];
            int n = 0;
            CLineStepper(0, 0, dx, dy).Walk([&](int x, int y) { offsets[n++] = x + y * width; });
            for (int i = n; i < kTiny; ++i) {
                offsets[i] = n == 0 ? 0 : offsets[n - 1];
            }
        }
    }
    g_tiny.width = width;
    return &g_tiny;
}

bool IsTiny(int dx, int dy)
{
    return dx > -kTiny && dx < kTiny && dy > -kTiny && dy < kTiny;
}

void DrawTiny(std::uint32_t* start, const TinyOffsets& tiny, int dx, int dy, std::uint32_t word)
{
    const std::int32_t* const offsets = tiny.offsets[dy + kTiny - 1][dx + kTiny - 1];
    // g++ keeps a loop of eight otherwise, and short segments take longer (docs/speed.md).
#pragma GCC unroll 8
    for (int i = 0; i < kTiny; ++i) {
        start[offsets[i]] = word;
    }
}

// An x-major segment flatter than one in two lies in runs of two or more pixels a row,
// and each run is one fill, inline. Every whole run has q or q + 1 pixels, so one test of
// the error term a run tells which, and kFill fills either length; only the first and the
// last run are cut short, and FillWords fills them.
template <WordFill kFill>
void DrawRuns(std::uint32_t* words, std::ptrdiff_t at, std::ptrdiff_t adx, std::ptrdiff_t ady,
              std::ptrdiff_t q, std::ptrdiff_t stepX, std::ptrdiff_t stepY, std::uint32_t word)
{
    const std::ptrdiff_t twoMajor = 2 * adx;
    const std::ptrdiff_t twoMinor = 2 * ady;
    // The first run ends where -adx + run·twoMinor first reaches 0.
    std::ptrdiff_t run = q % 2 == 1 ? (q + 1) / 2 : q / 2 + (adx % ady != 0 ? 1 : 0);
    std::ptrdiff_t err = -adx + run * twoMinor - twoMajor;
    // A leftward run is filled from its left end.
    const std::ptrdiff_t back = stepX < 0 ? 1 : 0;
    FillWords(words + at - back * (run - 1), static_cast<std::size_t>(run), word);
    for (std::ptrdiff_t left = adx + 1 - run;; left -= run) {
        at += run * stepX + stepY;
        run = q;
        err += q * twoMinor;
        if (err < 0) {
            ++run;
            err += twoMinor;
        }
        err -= twoMajor;
        if (run >= left) {
            FillWords(words + at - back * (left - 1), static_cast<std::size_t>(left), word);
            return;
        }
        kFill(words + at - back * (run - 1), static_cast<std::size_t>(run), word);
    }
}

// Whole runs of up to 16 pixels are filled by FillBetween, with no branch on their length,
// which measures faster than FillWords over the shallow batch (docs/speed.md).
void DrawSpans(CColor* pixels, std::ptrdiff_t at, std::ptrdiff_t adx, std::ptrdiff_t ady,
               std::ptrdiff_t stepX, std::ptrdiff_t stepY, CColor color)
{
    std::uint32_t* const words = WordsOf(pixels);
    const std::uint32_t word = WordOf(color);
    const std::ptrdiff_t q = adx / ady;
    if (q < 4) {
        DrawRuns<FillBetween<2>>(words, at, adx, ady, q, stepX, stepY, word);
    } else if (q < 8) {
        DrawRuns<FillBetween<4>>(words, at, adx, ady, q, stepX, stepY, word);
    } else if (q < 16) {
        DrawRuns<FillBetween<8>>(words, at, adx, ady, q, stepX, stepY, word);
    } else {
        DrawRuns<FillWords>(words, at, adx, ady, q, stepX, stepY, word);
    }
}

// The walk by the error term, with a plain branch on it: for segments too long for the
// fixed point of DrawSloped.
void DrawSlopedByError(std::uint32_t* words, std::ptrdiff_t at, std::ptrdiff_t major,
                       std::ptrdiff_t minor, std::ptrdiff_t majorStep, std::ptrdiff_t minorStep,
                       std::uint32_t word)
{
    const std::ptrdiff_t twoMajor = 2 * major;
    const std::ptrdiff_t twoMinor = 2 * minor;
    std::ptrdiff_t err = -major;
    // The loop counts pixels rather than compare offsets, so its exit does not wait on the
    // error term.
    for (std::ptrdiff_t n = major;; at += majorStep) {
        words[at] = word;
        if (--n < 0) {
            return;
        }
        err += twoMinor;
        if (err >= 0) {
            at += minorStep;
            err -= twoMajor;
        }
    }
}

// Steep segments, and x-major ones steeper than one in two: the minor coordinate steps at
// irregular pixels, which a branch on the error term mispredicts. Walked in fixed point
// (FixedSlope.h), the carry indexes a table of the two steps, which no compiler turns back
// into a branch. Four pixels a pass beat one, and the table beats multiplying the carry by
// the minor step (docs/speed.md).
void DrawSloped(CColor* pixels, std::ptrdiff_t at, std::ptrdiff_t major, std::ptrdiff_t minor,
                std::ptrdiff_t majorStep, std::ptrdiff_t minorStep, CColor color)
{
    std::uint32_t* const words = WordsOf(pixels);
    const std::uint32_t word = WordOf(color);
    if (major > kFixedSlopeLongest) {
        DrawSlopedByError(words, at, major, minor, majorStep, minorStep, word);
        return;
    }
    const std::uint64_t slope = FixedSlope(major, minor);
    const std::ptrdiff_t steps[2] = {majorStep, majorStep + minorStep};
    std::uint32_t fraction = kFixedSlopeStart;
    auto plot = [&] {
        words[at] = word;
        const std::uint64_t sum = fraction + slope;
        at += steps[sum >> 32];
        fraction = static_cast<std::uint32_t>(sum);
    };
    std::ptrdiff_t left = major + 1;
    for (; left >= 4; left -= 4) {
        plot();
        plot();
        plot();
        plot();
    }
    for (; left > 0; --left) {
        plot();
    }
}

// The ladder for segments longer than tiny, and for tiny ones at a width the offsets are
// not yet worked out for. Each case has its own loop, with no test of the case inside it,
// and steps an offset into the buffer by ±1 and ±width instead of working out x + y·width
// for every pixel. Out of line, like DrawClipped, so that a tiny segment pays for none of
// its registers.
[[gnu::noinline]] void DrawLonger(std::ptrdiff_t at, int dx, int dy, CColor color)
{
    CColor* const pixels = g_screen.pixels;
    const std::ptrdiff_t width = g_screen.width;
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    const std::ptrdiff_t stepX = dx < 0 ? -1 : 1;
    const std::ptrdiff_t stepY = dy < 0 ? -width : width;

    if (IsTiny(dx, dy)) {
        // Tiny, at a width the offsets are not yet worked out for.
        if (const TinyOffsets* tiny = TinyOffsetsFor(g_screen.width)) {
            DrawTiny(WordsOf(pixels) + at, *tiny, dx, dy, WordOf(color));
            return;
        }
    }
    if (dy == 0) {
        // One run: a fill of whole words beats a store per pixel.
        FillPixels(pixels + (dx < 0 ? at + dx : at), static_cast<std::size_t>(adx) + 1, color);
    } else if (dx == 0) {
        // A column: each pixel stored as often as rows this far apart want.
        FillColumn(WordsOf(pixels) + at, ady + 1, stepY, WordOf(color),
                   ColumnStores(static_cast<std::size_t>(width) * sizeof(CColor)));
    } else if (adx == ady) {
        // Both axes step every time, so there is no error term.
        FillColumn(WordsOf(pixels) + at, adx + 1, stepX + stepY, WordOf(color), 1);
    } else if (2 * ady < adx) {
        // Flatter than one in two: runs of two or more pixels a row, a fill each.
        DrawSpans(pixels, at, adx, ady, stepX, stepY, color);
    } else if (adx > ady) {
        // x-major, steeper: the minor axis steps at irregular pixels.
        DrawSloped(pixels, at, adx, ady, stepX, stepY, color);
    } else {
        // y-major: the same walk with the axes exchanged.
        DrawSloped(pixels, at, ady, adx, stepY, stepX, color);
    }
}

// A segment whose end points are both inside the frame lies inside it all along, so
// nothing here checks a bound. The pixels are CLineStepper's. A tiny segment is drawn
// here, once its offsets are worked out for the frame's width.
void DrawInside(int x0, int y0, int x1, int y1, CColor color)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    // Coincident end points draw nothing; on the deltas this is one test, on the end points two.
    if (dx == 0 && dy == 0) {
        return;
    }
    const std::ptrdiff_t at = g_screen.Index(x0, y0);
    if (IsTiny(dx, dy) && g_tiny.width == g_screen.width) {
        DrawTiny(WordsOf(g_screen.pixels) + at, g_tiny, dx, dy, WordOf(color));
        return;
    }
    DrawLonger(at, dx, dy, color);
}

// The segment leaves the frame: walk only the stretch whose major coordinate is inside,
// and let SetPixel drop what leaves it on the minor axis. Out of line, so that the
// stepper's registers and stack do not weigh on every call of the fast paths.
[[gnu::noinline]] void DrawClipped(int x0, int y0, int x1, int y1, CColor color)
{
    CLineStepper line(x0, y0, x1, y1);
    line.ClipMajorAxis(g_screen.width, g_screen.height);
    line.Walk([color](int x, int y) { g_screen.SetPixel(x, y, color); });
}

} // namespace

void DrawLine(int x0, int y0, int x1, int y1, CColor color)
{
    if (g_screen.pixels != nullptr && g_screen.Contains(x0, y0) && g_screen.Contains(x1, y1)) {
        DrawInside(x0, y0, x1, y1, color);
        return;
    }
    DrawClipped(x0, y0, x1, y1, color);
}
