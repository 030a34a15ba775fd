#include "display/PixelWords.h"

#ifdef QUORVATH_X86
#include <immintrin.h>

// Like FillWords with 32-byte stores; a long run aligns them, so that none straddles two
// cache lines.
__attribute__((target("avx"))) void FillWordsAvx(std::uint32_t* first, std::size_t count,
                                                 std::uint32_t word)
{
    if (count < 8) {
        FillWords(first, count, word);
        return;
    }
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(word));
    std::uint32_t* const last = first + count - 8;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(first), eight);
    // The next 32-byte boundary, one to eight words on: no gap after the first store.
    const std::size_t misaligned = (reinterpret_cast<std::uintptr_t>(first) / 4) % 8;
    for (std::uint32_t* p = first + (8 - misaligned); p < last; p += 8) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), eight);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), eight);
}

bool ProcessorHasAvx()
{
    __builtin_cpu_init();
    return static_cast<bool>(__builtin_cpu_supports("avx"));
}
#endif

namespace {

using Fill = void (*)(std::uint32_t* first, std::size_t count, std::uint32_t word);

#ifdef QUORVATH_X86
const Fill g_fill = ProcessorHasAvx() ? FillWordsAvx : FillWords;
#else
const Fill g_fill = FillWords;
#endif

} // namespace

void FillPixels(CColor* first, std::size_t count, CColor color)
{
    g_fill(WordsOf(first), count, WordOf(color));
}
