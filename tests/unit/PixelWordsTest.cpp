#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/PixelWords.h"

namespace {

using WordFill = void (*)(std::uint32_t* first, std::size_t count, std::uint32_t word);

struct NamedFill {
    const char* name;
    WordFill fill;
};

TEST(CColor, IsOneArgbWordAndDefaultsToOpaqueBlack)
{
    const CColor color(0x11, 0x22, 0x33, 0x44);
    const unsigned char bytes[4] = {0x33, 0x22, 0x11, 0x44};
    EXPECT_EQ(std::memcmp(&color, bytes, 4), 0);
    EXPECT_EQ(WordOf(color), 0x44112233U);
    EXPECT_EQ(WordOf(CColor()), 0xFF000000U);
}

// Outside x86 (on ARM, for one) FillWords is the plain word loop, and FillPixels uses it.
#if defined(__SSE2__)
constexpr const char* kFillWords = "FillWords (SSE2)";
#else
constexpr const char* kFillWords = "FillWords (word loop)";
#endif

constexpr std::uint32_t kGuard = 0xDEADBEEF;
constexpr std::uint32_t kInk = 0x80123456;

// Every length from 0 to 100 from every start within a 64-byte line, between guard words:
// a fill writes its run and nothing beside it, whatever stores it picks for that length.
TEST(FillPixels, EveryFillWritesExactlyItsRunAtAnyLengthFromAnyStart)
{
    std::vector<NamedFill> fills = {
        {"FillPixels",
         [](std::uint32_t* first, std::size_t count, std::uint32_t word) {
             CColor color;
             std::memcpy(static_cast<void*>(&color), &word, sizeof word);
             FillPixels(reinterpret_cast<CColor*>(first), count, color);
         }},
        {kFillWords, [](std::uint32_t* first, std::size_t count, std::uint32_t word) {
             FillWords(first, count, word);
         }}};
#ifdef QUORVATH_X86
    if (ProcessorHasAvx()) {
        fills.push_back({"AVX", FillWordsAvx});
    }
#endif
    struct alignas(64) Buffer {
        std::uint32_t words[256];
    } buffer{};
    for (const NamedFill& named : fills) {
        std::cout << "checking " << named.name << "\n";
        for (std::size_t start = 32; start < 48; ++start) {
            for (std::size_t count = 0; count <= 100; ++count) {
                std::fill(std::begin(buffer.words), std::end(buffer.words), kGuard);
                named.fill(buffer.words + start, count, kInk);
                for (std::size_t i = 0; i < 256; ++i) {
                    const bool inside = i >= start && i < start + count;
                    ASSERT_EQ(buffer.words[i], inside ? kInk : kGuard)
                        << named.name << ", " << count << " words from " << start << ", word " << i;
                }
            }
        }
    }
}

} // namespace
