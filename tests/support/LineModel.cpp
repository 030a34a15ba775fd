#include "LineModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

long long ModelLength(int x0, int y0, int x1, int y1)
{
    const long long major = std::max(std::llabs(1LL * x1 - x0), std::llabs(1LL * y1 - y0));
    return major == 0 ? 0 : major + 1;
}

std::vector<Point> ModelLine(int x0, int y0, int x1, int y1, Box box)
{
    const long long dx = 1LL * x1 - x0;
    const long long dy = 1LL * y1 - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    std::vector<Point> pixels;
    if (major == 0) {
        return pixels;
    }
    const long long majorStart = xMajor ? x0 : y0;
    const long long minorStart = xMajor ? y0 : x0;
    const long long majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const long long minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const long long lo = xMajor ? box.left : box.top;
    const long long hi = xMajor ? box.right : box.bottom;
    // The offsets whose major coordinate lies in [lo, hi].
    long long first = majorSign > 0 ? lo - majorStart : majorStart - hi;
    long long last = majorSign > 0 ? hi - majorStart : majorStart - lo;
    first = std::max(first, 0LL);
    last = std::min(last, major);
    for (long long i = first; i <= last; ++i) {
        // floor((2·i·minor + major) / (2·major)), the same as (i·minor + floor(major/2)) /
        // major, whose numerator fits 64 unsigned bits for any int end points: i, minor and
        // major are all below 2^32, so the product is at most 2^64 - 2^33 + 1.
        const auto offset = static_cast<long long>(
            (std::uint64_t(i) * std::uint64_t(minor) + std::uint64_t(major) / 2) /
            std::uint64_t(major));
        const long long a = majorStart + majorSign * i;
        const long long b = minorStart + minorSign * offset;
        const long long x = xMajor ? a : b;
        const long long y = xMajor ? b : a;
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
            pixels.push_back({static_cast<int>(x), static_cast<int>(y)});
        }
    }
    return pixels;
}
