/*
 * Builds seeded batches of line segments together with the pixels the stepper visits for them, as
 * a reference that drawn pictures are compared with. Make walks each generated segment unclipped,
 * records its offsets and spans, and derives the steps once the batch is complete. The generators
 * keep both end points inside the frame, which the unclipped walk relies on.
 */
#include "Workloads.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "display/CScreen.h"
#include "raster/CLineStepper.h"

namespace {

// The runs of pixels that lie side by side in one row, in the order the segment draws them.
void AddSpans(const std::vector<std::uint32_t>& offsets, std::vector<Span>& spans)
{
    // Offsets 5, 6, 7, 647 give the spans {5, 3} and {647, 1}. The leftward 7, 6, 5 also gives {5,
    // 3}, because its lowest offset is its last. Any step other than 1 or -1 ends the run at one
    // pixel.
    for (std::size_t i = 0; i < offsets.size();) {
        auto stepAt = [&](std::size_t k) {
            return static_cast<std::int64_t>(offsets[k]) -
                   static_cast<std::int64_t>(offsets[k - 1]);
        };
        const std::int64_t step = i + 1 < offsets.size() ? stepAt(i + 1) : 0;
        std::size_t end = i + 1;
        if (step == 1 || step == -1) {
            while (end < offsets.size() && stepAt(end) == step) {
                ++end;
            }
        }
        spans.push_back({step < 0 ? offsets[end - 1] : offsets[i], std::uint32_t(end - i)});
        i = end;
    }
}

Workload Make(const std::string& name, int count, unsigned seed, Segment (*pick)(std::mt19937&))
{
    Workload workload{name, {}, {}, {}, {}, 0};
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        const Segment s = pick(random);
        // Fresh for each segment, so that no span joins the end of one segment to the start of the
        // next.
        std::vector<std::uint32_t> offsets;
        CLineStepper(s.x0, s.y0, s.x1, s.y1).Walk([&](int x, int y) {
            offsets.push_back(std::uint32_t(x + y * kWidth));
        });
        AddSpans(offsets, workload.spans);
        workload.segments.push_back(s);
        workload.offsets.insert(workload.offsets.end(), offsets.begin(), offsets.end());
    }
    workload.pixels = static_cast<long long>(workload.offsets.size());
    // Starts at 1 because a step needs a predecessor; the steps also cross from one segment to the
    // next.
    for (std::size_t i = 1; i < workload.offsets.size(); ++i) {
        workload.steps.push_back(std::int32_t(workload.offsets[i]) -
                                 std::int32_t(workload.offsets[i - 1]));
    }
    return workload;
}

int Uniform(std::mt19937& random, int lo, int hi)
{
    // Both bounds are included. The standard fixes the generator's sequence but not this mapping,
    // so another standard library may give other segments for the same seed.
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

// Swaps the end points half of the time, so that both directions are drawn.
void Flip(std::mt19937& random, Segment& s)
{
    if (Uniform(random, 0, 1) == 1) {
        std::swap(s.x0, s.x1);
        std::swap(s.y0, s.y1);
    }
}

Segment Horizontal(std::mt19937& r)
{
    const int x = Uniform(r, 0, 39);
    const int y = Uniform(r, 0, kHeight - 1);
    // The far end reaches at most 39 + 599 = 638, within the width of 640.
    Segment s{x, y, x + Uniform(r, 580, 599), y};
    Flip(r, s);
    return s;
}

Segment Vertical(std::mt19937& r)
{
    const int x = Uniform(r, 0, kWidth - 1);
    const int y = Uniform(r, 0, 79);
    Segment s{x, y, x, y + Uniform(r, 380, 399)};
    Flip(r, s);
    return s;
}

// Long segments with 0 < minor < major, in all four directions.
Segment Sloped(std::mt19937& r, bool steep)
{
    // A major delta of 400 fits either axis: as dy it still leaves y the range 0 to 79.
    const int major = Uniform(r, 200, 400);
    const int minor = Uniform(r, 1, major - 1);
    const int dx = steep ? minor : major;
    const int dy = steep ? major : minor;
    const int x = Uniform(r, 0, kWidth - 1 - dx);
    const int y = Uniform(r, 0, kHeight - 1 - dy);
    Segment s =
        Uniform(r, 0, 1) == 1 ? Segment{x, y, x + dx, y + dy} : Segment{x, y + dy, x + dx, y};
    Flip(r, s);
    return s;
}

Segment Diagonal(std::mt19937& r)
{
    const int d = Uniform(r, 200, 400);
    const int x = Uniform(r, 0, kWidth - 1 - d);
    const int y = Uniform(r, 0, kHeight - 1 - d);
    Segment s = Uniform(r, 0, 1) == 1 ? Segment{x, y, x + d, y + d} : Segment{x, y + d, x + d, y};
    Flip(r, s);
    return s;
}

// 1 to 8 pixels, as a wireframe or a plot draws them.
Segment Short(std::mt19937& r)
{
    const int x = Uniform(r, 8, kWidth - 9);
    const int y = Uniform(r, 8, kHeight - 9);
    int dx = 0;
    int dy = 0;
    // Two zero deltas are drawn again, since coincident end points plot nothing.
    do {
        dx = Uniform(r, -7, 7);
        dy = Uniform(r, -7, 7);
    } while (dx == 0 && dy == 0);
    return {x, y, x + dx, y + dy};
}

Segment Random(std::mt19937& r)
{
    // Braces evaluate left to right, which fixes the order of the draws. Should the end points
    // coincide, the segment is kept but adds no pixels.
    return {Uniform(r, 0, kWidth - 1), Uniform(r, 0, kHeight - 1), Uniform(r, 0, kWidth - 1),
            Uniform(r, 0, kHeight - 1)};
}

} // namespace

const std::vector<Workload>& Workloads()
{
    static const std::vector<Workload> workloads = {
        Make("horizontal", 1000, 1, Horizontal),
        Make("vertical", 1000, 2, Vertical),
        Make("shallow", 1000, 3, [](std::mt19937& r) { return Sloped(r, false); }),
        Make("steep", 1000, 4, [](std::mt19937& r) { return Sloped(r, true); }),
        Make("diagonal", 1000, 5, Diagonal),
        Make("short", 20000, 6, Short),
        Make("long_random", 1000, 7, Random),
    };
    return workloads;
}

// The screen borrows this vector's storage, so the Frame must outlive the drawing, and
// CScreen::Close must not run meanwhile: it would delete[] the pixels.
void Frame::UseAsScreen()
{
    g_screen.width = kWidth;
    g_screen.height = kHeight;
    g_screen.pixels = pixels.data();
}

long long Differences(const Workload& workload, const void* pixels, int pitchBytes)
{
    std::vector<std::uint32_t> expected(std::size_t(kWidth) * kHeight, 0);
    std::uint32_t ink;
    std::memcpy(&ink, &kInk, sizeof ink);
    for (std::uint32_t offset : workload.offsets) {
        // Segments may overlap; they share one ink, so a repeated store changes nothing.
        expected[offset] = ink;
    }
    return Differences(pixels, pitchBytes, [&](std::uint32_t offset) { return expected[offset]; });
}
