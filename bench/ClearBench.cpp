// Clears the whole 640x480 frame to opaque black with each contender.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Report.h"
#include "Workloads.h"
#include "display/CScreen.h"
#include "display/PixelWords.h"

namespace {

constexpr long long kPixels = static_cast<long long>(kWidth) * kHeight;
constexpr std::uint32_t kBlack = 0xFF000000;

long long NotBlack(const void* pixels, int pitchBytes)
{
    return Differences(pixels, pitchBytes, [](std::uint32_t) { return kBlack; });
}

void BM_ScreenClear(benchmark::State& state)
{
    Frame frame;
    frame.UseAsScreen();
    Measure(
        state, kPixels, [] { g_screen.Clear(CColor(0, 0, 0, 255)); },
        [&] { return NotBlack(frame.pixels.data(), kWidth * 4); });
}

void BM_SdlFillRect(benchmark::State& state)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    Measure(
        state, kPixels, [&] { SDL_FillRect(surface, nullptr, kBlack); },
        [&] { return NotBlack(surface->pixels, surface->pitch); });
    SDL_FreeSurface(surface);
}

// Each fill that Clear chooses from, on its own: against Clear, what the choice buys.
// FillWords is the inline fill of short runs (16-byte stores).
template <WordFill kFill>
void BM_ClearBy(benchmark::State& state)
{
    if (kFill == FillWordsAvx && !ProcessorHasAvx()) {
        state.SkipWithError("no AVX");
        return;
    }
    Frame frame;
    auto* words = WordsOf(frame.pixels.data());
    Measure(
        state, kPixels, [&] { kFill(words, kPixels, kBlack); },
        [&] { return NotBlack(words, kWidth * 4); });
}

// The idiomatic std::fill_n over the frame's CColor elements; g++ stores the four-byte
// struct one pixel at a time.
void BM_TextbookClear(benchmark::State& state)
{
    Frame frame;
    CColor* pixels = frame.pixels.data();
    Measure(
        state, kPixels, [&] { std::fill_n(pixels, kPixels, CColor(0, 0, 0, 255)); },
        [&] { return NotBlack(pixels, kWidth * 4); });
}

// The floors: std::fill of 307,200 words, and the widest aligned stores over them (AVX-512
// where the processor has it); the report takes the faster.
void BM_FloorClear(benchmark::State& state)
{
    std::vector<std::uint32_t> words(kPixels, 0);
    Measure(
        state, kPixels, [&] { std::fill(words.begin(), words.end(), kBlack); },
        [&] { return NotBlack(words.data(), kWidth * 4); });
}

void BM_FloorClearWide(benchmark::State& state)
{
    // Aligned for the widest stores there are, 64 bytes.
    std::vector<std::uint32_t> storage(kPixels + 16, 0);
    void* start = storage.data();
    std::size_t space = storage.size() * 4;
    auto* words = static_cast<std::uint32_t*>(std::align(64, kPixels * 4, start, space));
    Measure(
        state, kPixels, [&] { FloorFill(words, kPixels, kBlack); },
        [&] { return NotBlack(words, kWidth * 4); });
}

BENCHMARK(BM_ScreenClear)->Name("Clear/frame/Clear");
BENCHMARK(BM_ClearBy<FillWords>)->Name("Clear/frame/Clear_16_byte_stores");
BENCHMARK(BM_ClearBy<FillWordsAvx>)->Name("Clear/frame/Clear_AVX");
BENCHMARK(BM_ClearBy<FillWordsLibrary>)->Name("Clear/frame/Clear_wmemset");
BENCHMARK(BM_ClearBy<FillWordsString>)->Name("Clear/frame/Clear_rep_stosd");
BENCHMARK(BM_SdlFillRect)->Name("Clear/frame/SDL_soft");
BENCHMARK(BM_TextbookClear)->Name("Clear/frame/textbook");
BENCHMARK(BM_FloorClear)->Name("Clear/frame/floor_fill");
BENCHMARK(BM_FloorClearWide)->Name("Clear/frame/floor_wide");

} // namespace
