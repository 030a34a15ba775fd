#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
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

// Fills count words from first on, inline, for the short runs where a call would cost
// more than the stores: 16-byte stores from four words on, the last of them flush with
// the end (overlapping the one before), and two 8-byte stores for two or three words, so
// that no length needs a tail loop.
inline void FillWords(std::uint32_t* first, std::size_t count, std::uint32_t word)
{
#if defined(__SSE2__)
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

// Fills count pixels from first on with one colour, with the widest stores the processor
// has (chosen once, when the program starts).
void FillPixels(CColor* first, std::size_t count, CColor color);

#if defined(__x86_64__) || defined(__i386__)
#define QUORVATH_X86 1
// FillPixels with 32-byte stores, by name so that it can be checked on its own; only where
// the processor has AVX.
void FillWordsAvx(std::uint32_t* first, std::size_t count, std::uint32_t word);
bool ProcessorHasAvx();
#endif
