#include "display/PixelWords.h"

#include <cstdint>
#include <cwchar>

#if QUORVATH_X86
#include <cpuid.h>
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

// NOLINTNEXTLINE(readability-non-const-parameter): rep stosd writes through first
void FillWordsString(std::uint32_t* first, std::size_t count, std::uint32_t word)
{
    asm volatile("rep stosl" : "+D"(first), "+c"(count) : "a"(word) : "memory");
}

FillFeatures ProcessorFillFeatures()
{
    constexpr unsigned kErms = 1U << 9;
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    FillFeatures features;
    features.fastStrings = __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & kErms) != 0;
    if (__get_cpuid(0x80000006, &a, &b, &c, &d) != 0) {
        // Bits 16 to 31: the L2 cache's size in KiB.
        features.l2Bytes = std::size_t{c >> 16} * 1024;
    }
    return features;
}

std::size_t StringFillFrom(FillFeatures features)
{
    if (!features.fastStrings || features.l2Bytes == 0) {
        return SIZE_MAX;
    }
    return features.l2Bytes / sizeof(std::uint32_t);
}

std::size_t StringFillFrom()
{
    return StringFillFrom(ProcessorFillFeatures());
}

#if QUORVATH_GLIBC
void FillWordsLibrary(std::uint32_t* first, std::size_t count, std::uint32_t word)
{
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "wmemset fills 32-bit words");
    std::wmemset(reinterpret_cast<wchar_t*>(first), static_cast<wchar_t>(word), count);
}
#endif
#endif

namespace {

// Below this many words the inline fill beats a call.
constexpr std::size_t kCallFrom = 32;

#if QUORVATH_X86 && QUORVATH_GLIBC
// glibc picks its wmemset for the processor when the program loads, and from 32 words on
// it beats the AVX loop (docs/speed.md). Elsewhere the C library's wmemset is a plain loop
// (glibc on ARM, musl in Emscripten) or fills 16-bit wchar_t (MinGW), and the loops here
// are as fast.
const WordFill g_fill = FillWordsLibrary;
#elif QUORVATH_X86
const WordFill g_fill = ProcessorHasAvx() ? FillWordsAvx : FillWords;
#else
const WordFill g_fill = FillWords;
#endif

#if QUORVATH_X86
// A run larger than the L2 cache finds few of its lines there, and then the processor's
// own string fill beats every store loop, a whole-frame Clear among them (bench:
// Clear/frame/*). Runs that fit are faster by wmemset.
const std::size_t g_stringFrom = StringFillFrom();

// Fills a run that is long enough for the string fill, and says whether it was.
bool FilledByTheProcessorsStringFill(std::uint32_t* words, std::size_t count, std::uint32_t word)
{
    if (count < g_stringFrom) {
        return false;
    }
    FillWordsString(words, count, word);
    return true;
}
#else
// There is no string fill to hand long runs to.
bool FilledByTheProcessorsStringFill(std::uint32_t* /*words*/, std::size_t /*count*/,
                                     std::uint32_t /*word*/)
{
    return false;
}
#endif

} // namespace

void FillPixels(CColor* first, std::size_t count, CColor color)
{
    std::uint32_t* const words = WordsOf(first);
    const std::uint32_t word = WordOf(color);
    if (count < kCallFrom) {
        FillWords(words, count, word);
        return;
    }
    if (!FilledByTheProcessorsStringFill(words, count, word)) {
        g_fill(words, count, word);
    }
}
