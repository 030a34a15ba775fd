#include "raster/CLineStepper.h"

#include <algorithm>

namespace {

int Sign(std::int64_t v)
{
    if (v == 0) {
        return 0;
    }
    return v > 0 ? 1 : -1;
}

} // namespace

CLineStepper::CLineStepper(int x0, int y0, int x1, int y1) : originX(x0), originY(y0)
{
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    // Exact diagonals are x-major.
    const bool xMajor = adx >= ady;
    major = xMajor ? adx : ady;
    minor = xMajor ? ady : adx;
    majorX = xMajor ? Sign(dx) : 0;
    majorY = xMajor ? 0 : Sign(dy);
    minorX = xMajor ? 0 : Sign(dx);
    minorY = xMajor ? Sign(dy) : 0;
    twoMajor = 2 * major;
    twoMinor = 2 * minor;
    firstX = originX;
    firstY = originY;
    err = -major;
    count = major == 0 ? 0 : major + 1;
}

void CLineStepper::ClipMajorAxis(int width, int height)
{
    if (count == 0) {
        return;
    }
    const bool xMajor = majorX != 0;
    const std::int64_t start = xMajor ? originX : originY;
    const std::int64_t last = (xMajor ? width : height) - std::int64_t{1};
    const int step = xMajor ? majorX : majorY;
    // The offsets i at which start + step·i lies in [0, last].
    std::int64_t lo = step > 0 ? -start : start - last;
    std::int64_t hi = step > 0 ? last - start : start;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min(hi, major);
    if (lo > hi) {
        count = 0;
        return;
    }
    Seek(lo);
    count = hi - lo + 1;
}

void CLineStepper::Seek(std::int64_t i)
{
    // i·minor < 2^64 because both are below 2^32, so the closed form fits unsigned 64-bit:
    // with i·minor = q·major + r, the minor offset is q, plus one when 2r reaches major.
    const std::uint64_t product = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(minor);
    const auto umajor = static_cast<std::uint64_t>(major);
    const auto q = static_cast<std::int64_t>(product / umajor);
    const auto r = static_cast<std::int64_t>(product % umajor);
    const bool stepped = 2 * r >= major;
    const std::int64_t m = q + (stepped ? 1 : 0);
    // The error term that the walk would carry into pixel i.
    err = 2 * r - major - (stepped ? twoMajor : 0);
    firstX = originX + majorX * i + minorX * m;
    firstY = originY + majorY * i + minorY * m;
}
