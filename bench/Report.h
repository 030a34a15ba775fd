#pragma once

#include <benchmark/benchmark.h>

// "per_px": time per pixel drawn (read 2.5ns as 2.5 nanoseconds); "wrong_px": pixels that
// differ from what the floor draws.
inline void Report(benchmark::State& state, long long pixelsPerBatch, long long wrong)
{
    // An inverted rate of pixels is seconds per pixel.
    state.counters["per_px"] =
        benchmark::Counter(double(pixelsPerBatch), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["wrong_px"] = double(wrong);
}

// Draws once and counts the pixels that differ from the floor's (wrong() after draw()),
// then times draw() alone.
template <class Draw, class Wrong>
void Measure(benchmark::State& state, long long pixelsPerBatch, Draw draw, Wrong wrong)
{
    draw();
    const long long differing = wrong();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    Report(state, pixelsPerBatch, differing);
}
