#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/CpuConditions.h"

#if QUORVATH_SSE2
#include <emmintrin.h>
#endif

#include "display/CColor.h"

// A pixel as the one 32-bit word it is in the frame. Loops that store words rather than
// the four-byte struct compile to plain word stores: g++ otherwise handles the struct a
// byte at a time, or vectorises a strided loop into slower unrolled stores.
inline std::uint32_t WordOf(CColor color)
{
    std::uint32_t word;
    std::memcpy(&word, &color, sizeof word);
    return word;
}

inline std::uint32_t* WordsOf(CColor* pixels)
{
    return reinterpret_cast<std::uint32_t*>(pixels);
}

// A fill of count words from first on with one word: FillWords and the fills below.
using WordFill = void (*)(std::uint32_t* first, std::size_t count, std::uint32_t word);

// Fills count words from first on, inline, for the short runs where a call would cost
// more than the stores: 16-byte stores from four words on, the last of them flush with
// the end (overlapping the one before), and two 8-byte stores for two or three words, so
// that no length needs a tail loop.
inline void FillWords(std::uint32_t* first, std::size_t count, std::uint32_t word)
{
#if QUORVATH_SSE2
    if (count >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(word));
        std::uint32_t* const last = first + count - 4;
        for (std::uint32_t* p = first; p < last; p += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), four);
    } else if (count >= 2) {
        const std::uint64_t two = std::uint64_t{word} << 32 | word;
        std::memcpy(first, &two, sizeof two);
        std::memcpy(first + count - 2, &two, sizeof two);
    } else if (count == 1) {
        *first = word;
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = word;
    }
#endif
}

// Fills count words from first on where kWidth ≤ count ≤ 2·kWidth: kWidth words at each
// end, overlapping in the middle, so that no branch depends on count. The whole runs of
// a flat segment have one of two lengths, q and q + 1, which the branches of FillWords
// mispredict wherever the two take different ones (q of 3, 4, 8, 12...). kWidth is 2, 4
// or 8.
template <int kWidth>
inline void FillBetween(std::uint32_t* first, std::size_t count, std::uint32_t word)
{
    std::uint32_t block[kWidth];
    for (std::uint32_t& w : block) {
        w = word;
    }
    std::memcpy(first, block, sizeof block);
    std::memcpy(first + count - kWidth, block, sizeof block);
}

// Fills count pixels from first on with one colour: short runs inline, longer ones with
// the fill that measures fastest for their length on this processor (chosen once, when
// the program starts).
void FillPixels(CColor* first, std::size_t count, CColor color);

// How many times a column walk stores each pixel when rows lie pitchBytes apart. Rows a
// multiple of 512 bytes apart put a whole column into 8 or fewer of the 64 sets of an x86
// L1 (8 at 512 bytes, 1 at 4096), and a loop of one store a pixel keeps more lines in
// flight than those sets hold: they are evicted before their stores land. Storing each
// pixel again holds the loop to what the sets hold: twice at 8 sets, 16 times at 1
// (bench: Column/*, docs/speed.md). The ARM cores this runs on have L1s of 128 sets or
// more, which rows 2,560 bytes apart do not crowd: one store.
inline int ColumnStores(std::size_t pitchBytes)
{
#if QUORVATH_X86
    // The largest power of two that divides the pitch: a column spans 4096 / it sets.
    const std::size_t power = pitchBytes & (~pitchBytes + 1);
    if (power >= 512) {
        return static_cast<int>((power < 4096 ? power : 4096) / 256);
    }
#else
    static_cast<void>(pitchBytes);
#endif
    return 1;
}

// Stores word at count words from first on, step words apart (a column of the frame when
// step is its width), each of them stores times (ColumnStores). Plain word stores, not
// unrolled, measure fastest for rows far apart. The repeated stores are volatile, so that
// the compiler keeps every one.
inline void FillColumn(std::uint32_t* first, std::ptrdiff_t count, std::ptrdiff_t step,
                       std::uint32_t word, int stores)
{
    if (stores == 1) {
        for (std::uint32_t* p = first; count > 0; --count, p += step) {
            *p = word;
        }
        return;
    }
    for (std::uint32_t* p = first; count > 0; --count, p += step) {
        volatile std::uint32_t* const pixel = p;
        for (int i = 0; i < stores; ++i) {
            *pixel = word;
        }
    }
}

#if QUORVATH_X86
// The fills FillPixels chooses from, by name so that each can be checked on its own.
// 32-byte stores, only where the processor has AVX:
void FillWordsAvx(std::uint32_t* first, std::size_t count, std::uint32_t word);
bool ProcessorHasAvx();
// rep stosd:
void FillWordsString(std::uint32_t* first, std::size_t count, std::uint32_t word);

// What the choice of fills depends on: read from this processor once, or named by a test.
struct FillFeatures {
    bool fastStrings = false; // ERMS: rep stosd runs at the speed of wide stores
    std::size_t l2Bytes = 0;  // 0 where the processor does not say
};
FillFeatures ProcessorFillFeatures();
// The run length from which FillPixels uses FillWordsString: more than the L2 cache holds,
// where the processor has fast strings; none (SIZE_MAX) otherwise.
std::size_t StringFillFrom(FillFeatures features);
std::size_t StringFillFrom();
#if QUORVATH_GLIBC
// glibc's wmemset, which glibc picks for the processor when the program loads:
void FillWordsLibrary(std::uint32_t* first, std::size_t count, std::uint32_t word);
#endif
#endif
