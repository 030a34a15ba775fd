// The vertical batch drawn into frames of several row pitches, by DrawLine and by column
// walks of one to sixteen stores a pixel: where rows lie a multiple of 512 bytes apart a
// column crowds into few of the L1's sets, and repeated stores win; elsewhere one store
// does. "stores" is how many DrawLine chose (ColumnStores).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Report.h"
#include "Workloads.h"
#include "display/CScreen.h"
#include "display/PixelWords.h"
#include "raster/CLineStepper.h"
#include "raster/DrawLine.h"

namespace {

// Pitches in pixels, with the sets of a 64-set L1 that a column spans: 8, 32, 16, 4, 2, 1.
constexpr int kPitches[] = {640, 672, 704, 768, 1536, 2048};

struct PitchFrame {
    explicit PitchFrame(int pitch)
        : pitch(pitch), pixels(std::size_t(pitch) * kHeight, CColor(0, 0, 0, 0))
    {}
    int pitch;
    std::vector<CColor> pixels;

    long long Wrong(const Workload& workload) const
    {
        std::vector<std::uint32_t> expected(pixels.size(), 0);
        for (const Segment& s : workload.segments) {
            CLineStepper(s.x0, s.y0, s.x1, s.y1).Walk([&](int x, int y) {
                expected[std::size_t(y) * pitch + x] = WordOf(kInk);
            });
        }
        long long wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            wrong += WordOf(pixels[i]) != expected[i] ? 1 : 0;
        }
        return wrong;
    }
};

const Workload& Vertical()
{
    for (const Workload& w : Workloads()) {
        if (w.name == "vertical") {
            return w;
        }
    }
    std::abort();
}

void BM_DrawLine(benchmark::State& state, int pitch)
{
    PitchFrame frame(pitch);
    g_screen.width = pitch;
    g_screen.height = kHeight;
    g_screen.pixels = frame.pixels.data();
    const Workload& workload = Vertical();
    Measure(
        state, workload.pixels,
        [&] {
            for (const Segment& s : workload.segments) {
                DrawLine(s.x0, s.y0, s.x1, s.y1, kInk);
            }
        },
        [&] { return frame.Wrong(workload); });
    state.counters["stores"] = ColumnStores(std::size_t(pitch) * sizeof(CColor));
}

void BM_Walk(benchmark::State& state, int pitch, int stores)
{
    PitchFrame frame(pitch);
    std::uint32_t* const words = WordsOf(frame.pixels.data());
    const Workload& workload = Vertical();
    Measure(
        state, workload.pixels,
        [&] {
            for (const Segment& s : workload.segments) {
                const std::ptrdiff_t step = s.y1 > s.y0 ? pitch : -pitch;
                FillColumn(words + s.x0 + std::ptrdiff_t(s.y0) * pitch,
                           (s.y1 > s.y0 ? s.y1 - s.y0 : s.y0 - s.y1) + 1, step, WordOf(kInk),
                           stores);
            }
        },
        [&] { return frame.Wrong(workload); });
}

const bool kRegistered = [] {
    for (const int pitch : kPitches) {
        const std::string group = "Column/pitch_" + std::to_string(pitch) + "/";
        benchmark::RegisterBenchmark((group + "DrawLine").c_str(), BM_DrawLine, pitch);
        for (const int stores : {1, 2, 4, 8, 16}) {
            benchmark::RegisterBenchmark((group + "stores_" + std::to_string(stores)).c_str(),
                                         BM_Walk, pitch, stores);
        }
    }
    return true;
}();

} // namespace
