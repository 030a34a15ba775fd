#pragma once

#include <cstddef>
#include <cstdint>

// The minor offset of pixel i of a segment, floor(i·minor/major + 1/2), in 32-bit fixed
// point: a fraction starts at 1/2 (kFixedSlopeStart) and grows by FixedSlope a pixel, and
// the minor coordinate steps at each carry out of it. The slope, 2^32·minor/major, is
// rounded up, which puts the fraction of pixel i at most i/2^32 too high: less than the
// 1/(2·major) between a true fraction and the next carry while 2·major² < 2^32. So the
// walk is exact for 0 ≤ minor < major ≤ kFixedSlopeLongest.
constexpr std::ptrdiff_t kFixedSlopeLongest = 46340;
constexpr std::uint32_t kFixedSlopeStart = 1U << 31;

inline std::uint64_t FixedSlope(std::ptrdiff_t major, std::ptrdiff_t minor)
{
    const auto umajor = static_cast<std::uint64_t>(major);
    return ((static_cast<std::uint64_t>(minor) << 32) + umajor - 1) / umajor;
}
