#include "app/Scene.h"

#include "display/CColor.h"
#include "raster/DrawLine.h"

namespace {

struct Segment {
    int x0, y0, x1, y1;
    CColor color;
};

constexpr CColor kRed(255, 0, 0, 255);
constexpr CColor kGreen(0, 255, 0, 255);
constexpr CColor kBlue(0, 0, 255, 255);
constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kYellow(255, 255, 0, 255);

// Two diamonds in the top-left corner, each drawn clockwise from its left corner and
// crossed by a yellow line that touches none of its corners: one wide and flat, one
// narrow and tall: shallow and steep segments in all four directions, one horizontal and
// one vertical.
constexpr Segment kScene[] = {
    {0, 10, 30, 0, kRed},    {30, 0, 60, 10, kGreen},   {60, 10, 30, 20, kBlue},
    {30, 20, 0, 10, kWhite}, {10, 10, 50, 10, kYellow},

    {0, 60, 10, 30, kRed},   {10, 30, 20, 60, kGreen},  {20, 60, 10, 90, kBlue},
    {10, 90, 0, 60, kWhite}, {10, 40, 10, 80, kYellow},
};

} // namespace

void DrawScene()
{
    for (const Segment& s : kScene) {
        DrawLine(s.x0, s.y0, s.x1, s.y1, s.color);
    }
}
