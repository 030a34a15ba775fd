// Draws each workload with each contender into a 640x480 ARGB8888 frame. Before timing,
// every contender's pixels are compared with the floor's; the count of differing pixels
// is reported as "wrong_px"; "per_px" is the time per pixel drawn.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Report.h"
#include "Workloads.h"
#include "display/CScreen.h"
#include "raster/DrawLine.h"

namespace {

void BM_DrawLine(benchmark::State& state, const Workload* workload)
{
    Frame frame;
    frame.UseAsScreen();
    auto draw = [&] {
        for (const Segment& s : workload->segments) {
            DrawLine(s.x0, s.y0, s.x1, s.y1, kInk);
        }
    };
    Measure(state, workload->pixels, draw,
            [&] { return Differences(*workload, frame.pixels.data(), kWidth * 4); });
}

// SDL2's own software renderer on an ARGB8888 surface, one SDL_RenderDrawLine a segment.
void BM_SdlSoftware(benchmark::State& state, const Workload* workload)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_FillRect(surface, nullptr, 0);
    SDL_SetRenderDrawColor(renderer, kInk.r, kInk.g, kInk.b, kInk.a);
    auto draw = [&] {
        for (const Segment& s : workload->segments) {
            SDL_RenderDrawLine(renderer, s.x0, s.y0, s.x1, s.y1);
        }
        SDL_RenderFlush(renderer);
    };
    // Read back after the flush: a renderer that only queued would show no pixels here.
    Measure(state, workload->pixels, draw,
            [&] { return Differences(*workload, surface->pixels, surface->pitch); });
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Bresenham as one would write it in ten minutes: the textbook loop, and a put-pixel
// that checks the bounds and works out the offset for every pixel.
void PutPixel(CColor* pixels, int x, int y, CColor color)
{
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
        pixels[x + y * kWidth] = color;
    }
}

void TextbookLine(CColor* pixels, int x0, int y0, int x1, int y1, CColor color)
{
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    if (dx == 0 && dy == 0) {
        return;
    }
    if (dx >= dy) {
        int err = -dx;
        for (int x = x0, y = y0;; x += sx) {
            PutPixel(pixels, x, y, color);
            if (x == x1) {
                break;
            }
            err += 2 * dy;
            if (err >= 0) {
                y += sy;
                err -= 2 * dx;
            }
        }
    } else {
        int err = -dy;
        for (int x = x0, y = y0;; y += sy) {
            PutPixel(pixels, x, y, color);
            if (y == y1) {
                break;
            }
            err += 2 * dx;
            if (err >= 0) {
                x += sx;
                err -= 2 * dy;
            }
        }
    }
}

void BM_Textbook(benchmark::State& state, const Workload* workload)
{
    Frame frame;
    auto draw = [&] {
        for (const Segment& s : workload->segments) {
            TextbookLine(frame.pixels.data(), s.x0, s.y0, s.x1, s.y1, kInk);
        }
    };
    Measure(state, workload->pixels, draw,
            [&] { return Differences(*workload, frame.pixels.data(), kWidth * 4); });
}

// The floors: every pixel's offset worked out before timing, and only the stores timed, in
// three forms; the report takes the fastest. Stores at loaded offsets:
void BM_FloorOffsets(benchmark::State& state, const Workload* workload)
{
    Frame frame;
    CColor* pixels = frame.pixels.data();
    auto draw = [&] {
        for (std::uint32_t offset : workload->offsets) {
            pixels[offset] = kInk;
        }
    };
    Measure(state, workload->pixels, draw,
            [&] { return Differences(*workload, frame.pixels.data(), kWidth * 4); });
}

// Stores stepped by loaded deltas, so no store waits on a loaded address:
void BM_FloorSteps(benchmark::State& state, const Workload* workload)
{
    Frame frame;
    CColor* pixels = frame.pixels.data();
    auto draw = [&] {
        std::ptrdiff_t at = workload->offsets.front();
        pixels[at] = kInk;
        for (std::int32_t step : workload->steps) {
            at += step;
            pixels[at] = kInk;
        }
    };
    Measure(state, workload->pixels, draw,
            [&] { return Differences(*workload, frame.pixels.data(), kWidth * 4); });
}

// One fill per span, with the widest stores the processor has:
void BM_FloorSpans(benchmark::State& state, const Workload* workload)
{
    Frame frame;
    auto* words = reinterpret_cast<std::uint32_t*>(frame.pixels.data());
    std::uint32_t ink;
    std::memcpy(&ink, &kInk, sizeof ink);
    auto draw = [&] { FloorFillSpans(words, workload->spans, ink); };
    Measure(state, workload->pixels, draw,
            [&] { return Differences(*workload, frame.pixels.data(), kWidth * 4); });
}

const bool kRegistered = [] {
    for (const Workload& w : Workloads()) {
        benchmark::RegisterBenchmark(("Line/" + w.name + "/DrawLine").c_str(), BM_DrawLine, &w);
        benchmark::RegisterBenchmark(("Line/" + w.name + "/SDL_soft").c_str(), BM_SdlSoftware, &w);
        benchmark::RegisterBenchmark(("Line/" + w.name + "/textbook").c_str(), BM_Textbook, &w);
        benchmark::RegisterBenchmark(("Line/" + w.name + "/floor_offsets").c_str(), BM_FloorOffsets,
                                     &w);
        benchmark::RegisterBenchmark(("Line/" + w.name + "/floor_steps").c_str(), BM_FloorSteps,
                                     &w);
        benchmark::RegisterBenchmark(("Line/" + w.name + "/floor_spans").c_str(), BM_FloorSpans,
                                     &w);
    }
    return true;
}();

} // namespace
