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
