// The floors' fills. They share no code with the program's own fill, so that a slow fill
// there shows against them.
#include <immintrin.h>

#include <algorithm>

#include "Workloads.h"

namespace {

// A span of one to seven words: two overlapping 16-byte stores from four words on, and
// below that three word stores, which cover one to three.
__attribute__((target("avx"), always_inline)) inline void
ShortSpan(std::uint32_t* p, std::uint32_t n, __m128i four, std::uint32_t word)
{
    if (n >= 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), four);
    } else {
        p[0] = word;
        p[n / 2] = word;
        p[n - 1] = word;
    }
}

__attribute__((target("avx"))) void SpansAvx(std::uint32_t* words, const std::vector<Span>& spans,
                                             std::uint32_t word)
{
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(word));
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    for (const Span& span : spans) {
        std::uint32_t* p = words + span.offset;
        const std::uint32_t n = span.length;
        if (n >= 8) {
            for (std::uint32_t i = 0; i + 8 < n; i += 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), eight);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), eight);
        } else {
            ShortSpan(p, n, four, word);
        }
    }
}

// The same with 64-byte stores from 16 words on.
__attribute__((target("avx512f"))) void
SpansAvx512(std::uint32_t* words, const std::vector<Span>& spans, std::uint32_t word)
{
    const __m512i sixteen = _mm512_set1_epi32(static_cast<int>(word));
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(word));
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    for (const Span& span : spans) {
        std::uint32_t* p = words + span.offset;
        const std::uint32_t n = span.length;
        if (n >= 16) {
            for (std::uint32_t i = 0; i + 16 < n; i += 16) {
                _mm512_storeu_si512(p + i, sixteen);
            }
            _mm512_storeu_si512(p + n - 16, sixteen);
        } else if (n >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), eight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), eight);
        } else {
            ShortSpan(p, n, four, word);
        }
    }
}

// Aligned 32-byte stores over the whole run; the run is a whole frame, so its length is a
// multiple of sixteen words.
__attribute__((target("avx"))) void FillAvx(std::uint32_t* first, std::size_t count,
                                            std::uint32_t word)
{
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(word));
    for (std::size_t i = 0; i < count; i += 8) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(first + i), eight);
    }
}

// Aligned 64-byte stores, one a cache line.
__attribute__((target("avx512f"))) void FillAvx512(std::uint32_t* first, std::size_t count,
                                                   std::uint32_t word)
{
    const __m512i sixteen = _mm512_set1_epi32(static_cast<int>(word));
    for (std::size_t i = 0; i < count; i += 16) {
        _mm512_store_si512(first + i, sixteen);
    }
}

} // namespace

void FloorFillSpans(std::uint32_t* words, const std::vector<Span>& spans, std::uint32_t word)
{
    if (__builtin_cpu_supports("avx512f")) {
        SpansAvx512(words, spans, word);
        return;
    }
    if (__builtin_cpu_supports("avx")) {
        SpansAvx(words, spans, word);
        return;
    }
    for (const Span& span : spans) {
        std::fill_n(words + span.offset, span.length, word);
    }
}

void FloorFill(std::uint32_t* first, std::size_t count, std::uint32_t word)
{
    if (__builtin_cpu_supports("avx512f")) {
        FillAvx512(first, count, word);
        return;
    }
    if (__builtin_cpu_supports("avx")) {
        FillAvx(first, count, word);
        return;
    }
    std::fill_n(first, count, word);
}
