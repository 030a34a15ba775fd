#pragma once

#include <cstdint>

// Walks the pixels of one segment from its start point to its end point, one plot per
// pixel. The pixel at major offset i lies at minor offset floor((2·i·minor + major) /
// (2·major)): the ideal position rounded half away from the start, so a tie steps the
// minor axis and the pixel set depends on direction. Both end points are plotted, and
// coincident end points plot nothing. All state is 64-bit: the deltas of two ints, and
// twice them, do not fit in an int.
class CLineStepper {
public:
    CLineStepper(int x0, int y0, int x1, int y1);

    // Drops the pixels whose major coordinate lies outside [0, width) or [0, height),
    // whichever is the major axis, so that a segment reaching far beyond the frame costs no
    // more than its width or height. The minor coordinate may still leave the frame.
    void ClipMajorAxis(int width, int height);

    template <class Plot>
    void Walk(Plot plot) const
    {
        std::int64_t x = firstX;
        std::int64_t y = firstY;
        std::int64_t e = err;
        for (std::int64_t n = count; n > 0; --n) {
            plot(static_cast<int>(x), static_cast<int>(y));
            e += twoMinor;
            if (e >= 0) {
                x += minorX;
                y += minorY;
                e -= twoMajor;
            }
            x += majorX;
            y += majorY;
        }
    }

private:
    // Moves the first pixel to major offset i of the whole segment.
    void Seek(std::int64_t i);

    std::int64_t originX, originY;
    std::int64_t major, minor;
    int majorX, majorY, minorX, minorY;
    std::int64_t twoMajor, twoMinor;
    std::int64_t firstX, firstY, err;
    std::int64_t count;
};
