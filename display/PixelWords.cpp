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
    auto* p = reinterpret_cast<std::uint32_t*>((reinterpret_cast<std::uintptr_t>(first) + 32) &
                                               ~std::uintptr_t{31});
    for (; p < last; p += 8) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), eight);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), eight);
}

bool ProcessorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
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
