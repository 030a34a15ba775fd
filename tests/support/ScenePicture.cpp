/*
 * Works out the expected scene from a table of segments and the tests' own line model, without the
 * program's drawing code.
 */
#include "ScenePicture.h"

#include "LineModel.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;

} // namespace

// The order matters at shared corners: (30, 0) ends the red segment and starts the green one, so
// it ends up green.
const SceneSegment kSceneSegments[10] = {
    {0, 10, 30, 0, kRed},      {30, 0, 60, 10, kGreen},   {60, 10, 30, 20, kBlue},
    {30, 20, 0, 10, kWhite},   {10, 10, 50, 10, kYellow}, {0, 60, 10, 30, kRed},
    {10, 30, 20, 60, kGreen},  {20, 60, 10, 90, kBlue},   {10, 90, 0, 60, kWhite},
    {10, 40, 10, 80, kYellow},
};

Image ScenePicture()
{
    Image picture(640, 480, 0xFF000000);
    for (const SceneSegment& s : kSceneSegments) {
        for (const Point& p : ModelLine(s.x0, s.y0, s.x1, s.y1)) {
            picture.At(p.x, p.y) = s.argb;
        }
    }
    return picture;
}
