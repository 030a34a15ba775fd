#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LineModel.h"
#include "TestFrame.h"
#include "display/CScreen.h"
#include "raster/CLineStepper.h"
#include "raster/DrawLine.h"
#include "raster/FixedSlope.h"

using ::testing::ElementsAreArray;

namespace {

const CColor kInk(0x12, 0x34, 0x56, 0x78);
const std::uint32_t kInkWord = WordOf(kInk);

std::string Segment(int x0, int y0, int x1, int y1)
{
    std::ostringstream text;
    text << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    return text.str();
}

// Every plot of the stepper, in order; with a frame, only the plots inside it.
std::vector<Point> Walked(int x0, int y0, int x1, int y1, int width = 0, int height = 0)
{
    CLineStepper line(x0, y0, x1, y1);
    if (width > 0) {
        line.ClipMajorAxis(width, height);
    }
    std::vector<Point> plots;
    line.Walk([&](int x, int y) {
        if (width == 0 || (x >= 0 && x < width && y >= 0 && y < height)) {
            plots.push_back({x, y});
        }
    });
    return plots;
}

// Draws segments into a frame of word 0 and checks each against the model: every pixel
// the model names has the ink, and is then wiped, so that a pixel drawn outside the model
// is still there when NoStrays looks.
class LineChecker {
public:
    LineChecker(int width, int height) : frame(width, height, 0), box{0, 0, width - 1, height - 1}
    {}

    ::testing::AssertionResult Draws(int x0, int y0, int x1, int y1, bool checkOrder)
    {
        const std::vector<Point> expected = ModelLine(x0, y0, x1, y1, box);
        DrawLine(x0, y0, x1, y1, kInk);
        for (const Point& p : expected) {
            if (frame.At(p.x, p.y) != kInkWord) {
                return ::testing::AssertionFailure() << Segment(x0, y0, x1, y1) << " misses " << p;
            }
            frame.Set(p.x, p.y, 0);
        }
        if (checkOrder &&
            Walked(x0, y0, x1, y1, int(box.right + 1), int(box.bottom + 1)) != expected) {
            return ::testing::AssertionFailure() << Segment(x0, y0, x1, y1) << " walks another way";
        }
        ++segments;
        pixels += static_cast<long long>(expected.size());
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult NoStrays(const std::string& since)
    {
        if (!frame.AllAre(0) || !frame.GuardsIntact()) {
            return ::testing::AssertionFailure() << "a pixel outside the model was drawn " << since;
        }
        return ::testing::AssertionSuccess();
    }

    long long segments = 0;
    long long pixels = 0;

private:
    TestFrame frame;
    Box box;
};

struct Example {
    int x0, y0, x1, y1;
    std::vector<Point> plots;
};

// Worked examples of the rule, by hand.
const Example kExamples[] = {
    {5, 5, 5, 5, {}},
    {0, 0, 7, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}},
    {7, 0, 0, 0, {{7, 0}, {6, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
    {0, 0, 0, 7, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}},
    {0, 7, 0, 0, {{0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
    // A tie steps the minor axis, so the two directions differ.
    {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
    {2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
    {0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
    {1, 2, 0, 0, {{1, 2}, {0, 1}, {0, 0}}},
    {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
};

TEST(DrawLine, WorkedExamplesPlotTheseStepsInThisOrder)
{
    for (const Example& e : kExamples) {
        SCOPED_TRACE(Segment(e.x0, e.y0, e.x1, e.y1));
        EXPECT_THAT(Walked(e.x0, e.y0, e.x1, e.y1), ElementsAreArray(e.plots));
        EXPECT_THAT(ModelLine(e.x0, e.y0, e.x1, e.y1), ElementsAreArray(e.plots));
        LineChecker checker(16, 16);
        EXPECT_TRUE(checker.Draws(e.x0, e.y0, e.x1, e.y1, false));
        EXPECT_TRUE(checker.NoStrays("by this segment"));
    }
    const std::vector<Point> shallow = Walked(0, 10, 30, 0);
    EXPECT_EQ(shallow.size(), 31U);
    EXPECT_THAT(std::vector<Point>(shallow.begin(), shallow.begin() + 8),
                ElementsAreArray(std::vector<Point>{
                    {0, 10}, {1, 10}, {2, 9}, {3, 9}, {4, 9}, {5, 8}, {6, 8}, {7, 8}}));
}

// The rule depends only on the two deltas, so drawing from the centre of the frame to
// every point of it covers every segment that fits: 639 x 479 = 306,081 of them.
TEST(DrawLine, EveryDeltaThatFitsTheFrameMatchesTheModel)
{
    LineChecker checker(640, 480);
    for (int dx = -319; dx <= 319; ++dx) {
        for (int dy = -239; dy <= 239; ++dy) {
            ASSERT_TRUE(checker.Draws(320, 240, 320 + dx, 240 + dy, true));
        }
        ASSERT_TRUE(checker.NoStrays("with dx " + std::to_string(dx)));
    }
    EXPECT_EQ(checker.segments, 306081);
    std::cout << "compared " << checker.segments << " segments, " << checker.pixels << " pixels\n";
}

// Every ordered pair of end points in a 12x12 box around each corner of the frame, half of
// it outside: the edges are a pixel or two away, and a segment that starts outside enters
// the frame at every kind of step, ties included.
TEST(DrawLine, EveryPairOfEndPointsAroundACornerMatchesTheModel)
{
    LineChecker checker(640, 480);
    for (const Point corner : {Point{0, 0}, Point{639, 0}, Point{0, 479}, Point{639, 479}}) {
        for (int a = 0; a < 144; ++a) {
            for (int b = 0; b < 144; ++b) {
                ASSERT_TRUE(checker.Draws(corner.x - 6 + a % 12, corner.y - 6 + a / 12,
                                          corner.x - 6 + b % 12, corner.y - 6 + b / 12, true));
            }
            ASSERT_TRUE(checker.NoStrays("near corner " + Segment(corner.x, corner.y, a, 0)));
        }
    }
    EXPECT_EQ(checker.segments, 4 * 144 * 144);
}

// Every ordered pair of end points in small frames of several widths, one after another:
// runs that start or end at the frame's edges, runs of one at either end, and tiny
// segments, whose offsets depend on the width they are drawn at.
TEST(DrawLine, EveryPairOfEndPointsInSmallFramesOfManyWidthsMatchesTheModel)
{
    const Point sizes[] = {{9, 9}, {1, 1}, {61, 7}, {2, 17}, {200, 3}, {9, 9}, {1, 40}};
    for (const Point size : sizes) {
        LineChecker checker(size.x, size.y);
        const int points = size.x * size.y;
        for (int a = 0; a < points; ++a) {
            for (int b = 0; b < points; ++b) {
                ASSERT_TRUE(checker.Draws(a % size.x, a / size.x, b % size.x, b / size.x, true))
                    << "in a frame of " << size.x << " x " << size.y;
            }
            ASSERT_TRUE(checker.NoStrays("in a frame of " + std::to_string(size.x) + " x " +
                                         std::to_string(size.y)));
        }
    }
}

// Frames whose rows lie a multiple of 512 bytes apart, where a column walk stores each
// pixel several times over (2 to 16 on x86): every vertical segment of a few columns, both
// ways, draws exactly its pixels.
TEST(DrawLine, VerticalSegmentsInFramesOfCrowdingPitchesMatchTheModel)
{
    for (const int width : {128, 256, 512, 640, 1024, 2048}) {
        LineChecker checker(width, 24);
        for (const int x : {0, width / 2 + 1, width - 1}) {
            for (int y0 = 0; y0 < 24; ++y0) {
                for (int y1 = 0; y1 < 24; ++y1) {
                    ASSERT_TRUE(checker.Draws(x, y0, x, y1, true))
                        << "in a frame " << width << " wide";
                }
            }
        }
        ASSERT_TRUE(checker.NoStrays("in a frame " + std::to_string(width) + " wide"));
    }
}

// The fixed-point walk of sloped segments against the closed form, pixel by pixel, at the
// longest majors it is used for: with the minors that round its slope up the most (the
// inverse of 2^32 modulo an odd major) and random ones.
TEST(FixedSlope, CarriesExactlyWhereTheMinorCoordinateStepsUpToTheLongestMajor)
{
    std::mt19937 random(46340);
    const std::int64_t longest = kFixedSlopeLongest;
    for (const std::int64_t major :
         {longest, longest - 1, std::int64_t{32769}, std::int64_t{12345}}) {
        std::vector<std::int64_t> minors = {1, major / 2, major - 1};
        for (std::int64_t minor = 1; minor < major; ++minor) {
            if ((minor << 32) % major == 1) {
                minors.push_back(minor);
            }
        }
        std::uniform_int_distribution<std::int64_t> pick(1, major - 1);
        for (int i = 0; i < 40; ++i) {
            minors.push_back(pick(random));
        }
        for (const std::int64_t minor : minors) {
            const std::uint64_t slope = FixedSlope(major, minor);
            std::uint32_t fraction = kFixedSlopeStart;
            std::int64_t at = 0;
            for (std::int64_t i = 0; i <= major; ++i) {
                ASSERT_EQ(at, (2 * i * minor + major) / (2 * major))
                    << "pixel " << i << " of major " << major << ", minor " << minor;
                const std::uint64_t sum = fraction + slope;
                at += static_cast<std::int64_t>(sum >> 32);
                fraction = static_cast<std::uint32_t>(sum);
            }
        }
    }
}

// Steep segments too long for the fixed-point walk, and as long as it goes, in a frame two
// pixels wide: each walk draws exactly the rule's pixels.
TEST(DrawLine, SlopedSegmentsBeyondTheFixedPointWalkMatchTheModel)
{
    const int longest = static_cast<int>(kFixedSlopeLongest);
    LineChecker checker(2, longest + 3);
    for (const int major : {longest, longest + 1, longest + 2}) {
        ASSERT_TRUE(checker.Draws(0, 0, 1, major, true));
        ASSERT_TRUE(checker.Draws(1, major, 0, 0, true));
        ASSERT_TRUE(checker.Draws(1, 0, 0, major, true));
        ASSERT_TRUE(checker.Draws(0, major, 1, 0, true));
    }
    ASSERT_TRUE(checker.NoStrays("by the longest segments"));
}

TEST(DrawLine, LongRandomSegmentsAcrossTheFrameMatchTheModel)
{
    LineChecker checker(640, 480);
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> x(0, 639);
    std::uniform_int_distribution<int> y(0, 479);
    for (int i = 0; i < 4000; ++i) {
        ASSERT_TRUE(checker.Draws(x(random), y(random), x(random), y(random), true));
        if (i % 100 == 99) {
            ASSERT_TRUE(checker.NoStrays("in segment batch " + std::to_string(i / 100)));
        }
    }
}

// End points anywhere in the int range: the deltas and twice them overflow an int, yet
// the pixels inside the frame must be exactly the rule's and nothing else may be touched.
TEST(DrawLine, EndPointsFarOutsideTheFrameDrawExactlyTheRulesPixelsInside)
{
    LineChecker checker(640, 480);
    const int extremes[][4] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
        {INT_MIN, 240, INT_MAX, 240},
        {320, INT_MIN, 320, INT_MAX},
        {INT_MAX, 0, INT_MIN, 479},
        {-1000000000, -1000000000, 1000000000, 1000000001},
        {-5, -3, 700, 500},
        {INT_MIN, INT_MIN, 100, 100},
        {639, 479, INT_MAX, INT_MAX},
        {0, 0, INT_MIN, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const auto& e : extremes) {
        ASSERT_TRUE(checker.Draws(e[0], e[1], e[2], e[3], true));
        ASSERT_TRUE(checker.NoStrays("by " + Segment(e[0], e[1], e[2], e[3])));
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anywhere(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> near(-2000, 2000);
    for (int i = 0; i < 3000; ++i) {
        // Half far away, half just beyond the edges, where most segments cross the frame.
        auto pick = [&] { return i % 2 == 0 ? anywhere(random) : near(random); };
        const int x0 = pick();
        const int y0 = pick();
        const int x1 = pick();
        const int y1 = pick();
        ASSERT_TRUE(checker.Draws(x0, y0, x1, y1, true));
        if (i % 100 == 99) {
            ASSERT_TRUE(checker.NoStrays("in segment batch " + std::to_string(i / 100)));
        }
    }
}

TEST(DrawLine, WritesRatherThanBlendsSoTheLastLineSetsThePixel)
{
    TestFrame frame(8, 8, 0xFF000000);
    DrawLine(0, 0, 7, 0, CColor(255, 0, 0, 255));
    DrawLine(3, 0, 3, 7, CColor(0, 0, 255, 10));
    EXPECT_EQ(frame.At(3, 0), 0x0A0000FFU);
    EXPECT_EQ(frame.At(2, 0), 0xFFFF0000U);
}

// A frame of no width or height, or of a negative one, holds no point: no segment around
// where it would lie, tiny or longer, touches the buffer or its guards.
TEST(DrawLine, InAFrameOfNoOrNegativeSizeDrawsNothing)
{
    TestFrame frame(8, 8, 0);
    const Point sizes[] = {{0, 0}, {0, 8}, {8, 0}, {-1, 8}, {8, -1}, {-8, -8}};
    for (const Point size : sizes) {
        g_screen.width = size.x;
        g_screen.height = size.y;
        for (int a = 0; a < 144; ++a) {
            for (int b = 0; b < 144; ++b) {
                DrawLine(a % 12 - 2, a / 12 - 2, b % 12 - 2, b / 12 - 2, kInk);
            }
        }
        EXPECT_TRUE(frame.AllAre(0) && frame.GuardsIntact())
            << "in a frame of " << size.x << " x " << size.y;
    }
}

TEST(DrawLine, WithoutAFrameBufferDrawsNothing)
{
    TestFrame frame(8, 8, 0);
    CColor* const pixels = g_screen.pixels;
    g_screen.pixels = nullptr;
    DrawLine(0, 0, 7, 7, kInk);
    g_screen.pixels = pixels;
    EXPECT_TRUE(frame.AllAre(0));
}

} // namespace
