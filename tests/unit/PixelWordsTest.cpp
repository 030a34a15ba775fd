#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/PixelWords.h"

namespace {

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
#if QUORVATH_SSE2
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
#if QUORVATH_X86
    if (ProcessorHasAvx()) {
        fills.push_back({"AVX", FillWordsAvx});
    }
    fills.push_back({"rep stosd", FillWordsString});
#if QUORVATH_GLIBC
    fills.push_back({"wmemset", FillWordsLibrary});
#endif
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

// The fills for runs of two lengths, at every length each takes (kWidth to 2·kWidth) from
// every start within a 64-byte line: the stores at both ends cover the run and nothing
// beside it.
TEST(FillBetween, EveryFillWritesExactlyItsRunAtEachLengthItTakesFromAnyStart)
{
    const struct {
        std::size_t width;
        WordFill fill;
    } fills[] = {{2, FillBetween<2>}, {4, FillBetween<4>}, {8, FillBetween<8>}};
    std::vector<std::uint32_t> buffer(64, kGuard);
    for (const auto& named : fills) {
        for (std::size_t start = 16; start < 32; ++start) {
            for (std::size_t count = named.width; count <= 2 * named.width; ++count) {
                std::fill(buffer.begin(), buffer.end(), kGuard);
                named.fill(buffer.data() + start, count, kInk);
                for (std::size_t i = 0; i < buffer.size(); ++i) {
                    const bool inside = i >= start && i < start + count;
                    ASSERT_EQ(buffer[i], inside ? kInk : kGuard)
                        << "FillBetween<" << named.width << ">, " << count << " words from "
                        << start << ", word " << i;
                }
            }
        }
    }
}

#if QUORVATH_X86
// The string fill is chosen by the features named, so that a processor without fast
// strings, or one that does not say its L2 size, is met here too.
TEST(StringFillFrom, IsTheL2CacheInWordsOnlyWhereStringsAreFast)
{
    constexpr std::size_t kMiB = std::size_t{1024} * 1024;
    const struct {
        FillFeatures features;
        std::size_t from;
    } cases[] = {
        {{false, kMiB}, SIZE_MAX},
        {{true, 0}, SIZE_MAX},
        {{true, kMiB}, kMiB / 4},
        {{true, kMiB / 2}, kMiB / 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringFillFrom(c.features), c.from)
            << "fast strings " << c.features.fastStrings << ", L2 " << c.features.l2Bytes;
    }
}

#ifdef __linux__
// What the processor says of itself, read by CPUID, against what Linux read of it: the
// ERMS flag of /proc/cpuinfo and the size of the level-2 cache in sysfs.
TEST(ProcessorFillFeatures, AgreeWithWhatLinuxSaysOfThisProcessor)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    if (line.empty()) {
        GTEST_SKIP() << "no flags in /proc/cpuinfo";
    }
    const FillFeatures features = ProcessorFillFeatures();
    EXPECT_EQ(features.fastStrings, (line + " ").find(" erms ") != std::string::npos) << line;

    for (int index = 0; index < 8; ++index) {
        const std::string cache =
            "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
        std::ifstream level(cache + "/level");
        std::ifstream size(cache + "/size");
        int n = 0;
        std::size_t kib = 0;
        if (level >> n && n == 2 && size >> kib) {
            EXPECT_EQ(features.l2Bytes, kib * 1024);
            return;
        }
    }
    GTEST_SKIP() << "sysfs names no level-2 cache";
}
#endif

// FillPixels hands runs larger than the L2 cache to rep stosd: the lengths on either side
// of that, from starts on and off a cache line.
TEST(FillPixels, RunsAroundTheStringFillLengthWriteExactlyTheirRun)
{
    const std::size_t from = StringFillFrom();
    if (from == SIZE_MAX) {
        GTEST_SKIP() << "this processor has no fast strings: FillPixels never uses rep stosd";
    }
    std::vector<std::uint32_t> buffer(from + 64, kGuard);
    for (std::size_t start : {std::size_t{0}, std::size_t{16}, std::size_t{21}}) {
        for (std::size_t count : {from - 1, from, from + 1}) {
            std::fill(buffer.begin(), buffer.end(), kGuard);
            CColor color;
            std::memcpy(static_cast<void*>(&color), &kInk, sizeof kInk);
            FillPixels(reinterpret_cast<CColor*>(buffer.data() + start), count, color);
            const auto first = buffer.begin() + static_cast<std::ptrdiff_t>(start);
            const auto last = first + static_cast<std::ptrdiff_t>(count);
            EXPECT_TRUE(std::all_of(buffer.begin(), first, [](auto w) { return w == kGuard; }));
            EXPECT_TRUE(std::all_of(first, last, [](auto w) { return w == kInk; }))
                << count << " words from " << start;
            EXPECT_TRUE(std::all_of(last, buffer.end(), [](auto w) { return w == kGuard; }));
        }
    }
}
#endif

// Every length from every start row of a column, down and up, with each number of stores a
// pixel a column walk may make: it writes its column and nothing beside it.
TEST(FillColumn, EveryWalkWritesExactlyItsColumnAtAnyLengthFromAnyStart)
{
    constexpr std::ptrdiff_t kPitch = 7;
    constexpr std::ptrdiff_t kRows = 24;
    constexpr std::ptrdiff_t kColumn = 3;
    std::vector<std::uint32_t> buffer(kPitch * kRows, kGuard);
    for (const int stores : {1, 2, 4, 8, 16}) {
        for (const std::ptrdiff_t direction : {1, -1}) {
            for (std::ptrdiff_t start = 0; start < kRows; ++start) {
                const std::ptrdiff_t room = direction > 0 ? kRows - start : start + 1;
                for (std::ptrdiff_t count = 0; count <= room; ++count) {
                    std::fill(buffer.begin(), buffer.end(), kGuard);
                    FillColumn(buffer.data() + start * kPitch + kColumn, count, direction * kPitch,
                               kInk, stores);
                    for (std::ptrdiff_t row = 0; row < kRows; ++row) {
                        const std::ptrdiff_t along = (row - start) * direction;
                        for (std::ptrdiff_t x = 0; x < kPitch; ++x) {
                            const bool inside = x == kColumn && along >= 0 && along < count;
                            ASSERT_EQ(buffer[std::size_t(row * kPitch + x)], inside ? kInk : kGuard)
                                << stores << " stores, " << count << " rows from row " << start
                                << (direction > 0 ? " down" : " up") << ", at (" << x << ", " << row
                                << ")";
                        }
                    }
                }
            }
        }
    }
}

} // namespace
