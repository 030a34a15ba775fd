/*
 * Checks what DrawScene leaves in a TestFrame, first against lit pixels counted from ModelLine
 * over kSceneSegments, then against the reference ScenePicture. The frame has to exist before
 * DrawScene runs, because the call takes no target. Overlaps and the tightest frame have tests of
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "Image.h"
#include "LineModel.h"
#include "ScenePicture.h"
#include "TestFrame.h"
#include "app/Scene.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;

TEST(Scene, TheTenSegmentsPlot330PixelsAndLight318)
{
    long long plotted = 0;
    std::set<std::pair<int, int>> lit;
    for (const SceneSegment& s : kSceneSegments) {
        plotted += ModelLength(s.x0, s.y0, s.x1, s.y1);
        for (const Point& p : ModelLine(s.x0, s.y0, s.x1, s.y1)) {
            // The set keeps a pixel once however many segments cross it, so 330 plots less 12
            // repeats leave 318.
            lit.insert({p.x, p.y});
        }
    }
    EXPECT_EQ(plotted, 330);
    EXPECT_EQ(lit.size(), 318U);

    TestFrame frame(640, 480, kBlack);
    DrawScene();
    const Image picture = frame.Picture();
    EXPECT_EQ(std::count_if(picture.words.begin(), picture.words.end(),
                            [](std::uint32_t w) { return w != kBlack; }),
              318);
    EXPECT_TRUE(SameImage(picture, ScenePicture(), "scene"));
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST(Scene, PixelsSharedBySegmentsTakeTheLaterSegmentsColour)
{
    TestFrame frame(640, 480, kBlack);
    DrawScene();
    const std::uint32_t green = 0xFF00FF00;
    const std::uint32_t blue = 0xFF0000FF;
    const std::uint32_t white = 0xFFFFFFFF;
    const struct {
        int x, y;
        std::uint32_t argb;
    } shared[] = {{30, 0, green}, {60, 10, blue},  {59, 10, blue},  {30, 20, white},
                  {0, 10, white}, {1, 10, white},  {10, 30, green}, {10, 31, green},
                  {20, 60, blue}, {10, 90, white}, {10, 89, white}, {0, 60, white}};
    // These twelve points account for the 12 repeated plots, and each must show the colour drawn
    // last.
    for (const auto& p : shared) {
        EXPECT_EQ(frame.At(p.x, p.y), p.argb) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST(Scene, FitsAFrameOf61By91)
{
    // Points such as (60, 10) and (10, 90) lie on the last column and row, so no smaller frame
    // would hold them.
    TestFrame frame(61, 91, kBlack);
    DrawScene();
    const Image whole = ScenePicture();
    Image corner(61, 91, 0);
    for (int y = 0; y < 91; ++y) {
        for (int x = 0; x < 61; ++x) {
            corner.At(x, y) = whole.At(x, y);
        }
    }
    EXPECT_TRUE(SameImage(frame.Picture(), corner, "scene-61x91"));
    EXPECT_TRUE(frame.GuardsIntact());
}

} // namespace
