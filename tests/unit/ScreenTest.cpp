#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ChildProcess.h"
#include "Image.h"
#include "SanitizerOptions.h"
#include "SdlSpy.h"
#include "display/CScreen.h"

using spy::Format;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// The block whose frees are counted, and how often operator delete[] has freed it.
const void* g_watched = nullptr;
int g_watchedFrees = 0;

} // namespace

// Array new and delete for the whole test program, on malloc and free, so that a test can
// see the frame buffer go back to the heap: a leaked buffer that some stale pointer still
// reaches looks to a leak checker like memory in use.
void* operator new[](std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// The frame buffer comes from the nothrow form. AddressSanitizer's runtime brings its own,
// whose blocks the free below would not match.
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete[](void* block) noexcept
{
    if (block != nullptr && block == g_watched) {
        ++g_watchedFrees;
    }
    std::free(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept
{
    operator delete[](block);
}

namespace {

std::uint32_t Word(CColor color)
{
    std::uint32_t word;
    std::memcpy(&word, &color, sizeof word);
    return word;
}

// The renderer's draw colour: red, green, blue, alpha.
std::array<int, 4> DrawColor()
{
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    SDL_GetRenderDrawColor(g_screen.renderer, &r, &g, &b, &a);
    return {r, g, b, a};
}

// A screen of its own for every test, on the offscreen driver.
class CScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_screen = CScreen();
        spy::Reset();
        g_screen.Open("Quorvath", 640, 480);
    }
    void TearDown() override
    {
        if (!closed) {
            g_screen.Close();
        }
    }
    // Close runs once; a test that calls it says so here.
    void Close()
    {
        g_screen.Close();
        closed = true;
    }
    static void* Window() { return g_screen.window; }
    static void* Renderer() { return g_screen.renderer; }
    static void* Texture() { return g_screen.texture; }
    static void* Pixels() { return g_screen.pixels; }

    bool closed = false;
};

TEST_F(CScreenTest, OpenStartsSdlAndOpensAShownWindowWithAnAcceleratedRenderer)
{
    EXPECT_THAT(
        spy::Calls(),
        ElementsAre("SDL_Init(0x21) = 0",
                    AllOf(StartsWith("SDL_GetDisplayUsableBounds(0, 0x"), EndsWith(") = 0")),
                    Format("SDL_CreateWindow(\"Quorvath\", 0x1fff0000, 0x1fff0000, 640, "
                           "480, 0x2004) = %p",
                           Window()),
                    Format("SDL_CreateRenderer(%p, -1, 0x2) = %p", Window(), Renderer())));
    EXPECT_EQ(g_screen.width, 640);
    EXPECT_EQ(g_screen.height, 480);
    EXPECT_EQ(g_screen.pixels, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(g_screen.window) & SDL_WINDOW_SHOWN);
}

TEST_F(CScreenTest, BeforeTheFrameBufferClearAndPresentActOnTheRenderer)
{
    spy::Reset();
    g_screen.Clear(CColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_THAT(spy::Calls(),
                ElementsAre(Format("SDL_SetRenderDrawColor(%p, 17, 34, 51, 68) = 0", Renderer()),
                            Format("SDL_RenderClear(%p) = 0", Renderer())));
    EXPECT_TRUE(SameImage(ReadRenderTarget(g_screen.renderer, 640, 480), Image(640, 480, 0x112233),
                          "renderer-clear", 0xFFFFFF));
    EXPECT_EQ(DrawColor(), (std::array<int, 4>{0x11, 0x22, 0x33, 0x44}));

    spy::Reset();
    g_screen.Present();
    EXPECT_THAT(spy::Calls(), ElementsAre(Format("SDL_RenderPresent(%p)", Renderer())));
}

TEST_F(CScreenTest, CreateFrameBufferMakesAStaticArgbTextureAndAFrameOfZeroWords)
{
    spy::Reset();
    g_screen.CreateFrameBuffer();
    EXPECT_THAT(spy::Calls(),
                ElementsAre(Format("SDL_CreateTexture(%p, 0x16362004, 0, 640, 480) = %p",
                                   Renderer(), Texture())));
    ASSERT_NE(g_screen.pixels, nullptr);
    EXPECT_TRUE(SameImage(FrameBuffer(), Image(640, 480, 0), "fresh-frame"));
    EXPECT_EQ(Word(g_screen.GetPixel(639, 479)), 0U);
}

TEST_F(CScreenTest, FrameBufferClearFillsEveryElementAndLeavesTheRendererAlone)
{
    g_screen.CreateFrameBuffer();
    SDL_SetRenderDrawColor(g_screen.renderer, 1, 2, 3, 4);
    spy::Reset();
    g_screen.Clear(CColor(0, 0, 0, 255));
    EXPECT_THAT(spy::Calls(), IsEmpty());
    EXPECT_TRUE(SameImage(FrameBuffer(), Image(640, 480, 0xFF000000), "cleared-frame"));
    EXPECT_EQ(DrawColor(), (std::array<int, 4>{1, 2, 3, 4}));
}

// The smallest frame there is: its one pixel is the whole frame, and it is filled.
TEST_F(CScreenTest, FrameBufferClearFillsAFrameOfOnePixel)
{
    Close();
    g_screen = CScreen();
    g_screen.Open("Quorvath", 1, 1);
    g_screen.CreateFrameBuffer();
    g_screen.Clear(CColor(1, 2, 3, 255));
    EXPECT_TRUE(SameImage(FrameBuffer(), Image(1, 1, 0xFF010203), "one-pixel-frame"));
    g_screen.Close();
}

TEST_F(CScreenTest, FrameBufferPresentUploadsTheWholeFrameCopiesItOverTheTargetAndPresents)
{
    g_screen.CreateFrameBuffer();
    // Every pixel different, so that a wrong pitch, offset or byte order shows.
    Image picture(640, 480, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            picture.At(x, y) = 0xFF000000U | std::uint32_t(x * 409 + y * 7919) % 0x1000000U;
        }
    }
    std::memcpy(static_cast<void*>(g_screen.pixels), picture.words.data(),
                picture.words.size() * 4);
    spy::Reset();
    g_screen.Present();
    EXPECT_THAT(
        spy::Calls(),
        ElementsAre(Format("SDL_UpdateTexture(%p, (nil), %p, 2560) = 0", Texture(), Pixels()),
                    Format("SDL_RenderCopy(%p, %p, (nil), (nil)) = 0", Renderer(), Texture()),
                    Format("SDL_RenderPresent(%p)", Renderer())));
    EXPECT_TRUE(
        SameImage(ReadRenderTarget(g_screen.renderer, 640, 480), picture, "presented", 0xFFFFFF));
}

TEST_F(CScreenTest, SetPixelWritesOneElementAndGetPixelReadsIt)
{
    g_screen.CreateFrameBuffer();
    const CColor color(200, 100, 50, 25);
    g_screen.SetPixel(3, 2, color);
    Image expected(640, 480, 0);
    expected.At(3, 2) = Word(color);
    EXPECT_EQ(g_screen.Index(3, 2), 3 + 2 * 640);
    EXPECT_TRUE(SameImage(FrameBuffer(), expected, "one-pixel"));
    EXPECT_EQ(Word(g_screen.GetPixel(3, 2)), Word(color));
    EXPECT_EQ(Word(g_screen.GetPixel(2, 3)), 0U);
}

TEST_F(CScreenTest, PointsOutsideTheFrameAreDroppedAndReadAsTransparentBlack)
{
    g_screen.CreateFrameBuffer();
    g_screen.Clear(CColor(9, 9, 9, 255));
    const int points[][2] = {{-1, 0},
                             {640, 0},
                             {0, -1},
                             {0, 480},
                             {-1, 480},
                             {640, -1},
                             {INT_MIN, 0},
                             {0, INT_MIN},
                             {INT_MAX, 0},
                             {0, INT_MAX},
                             {INT_MIN, INT_MIN},
                             {INT_MAX, INT_MAX},
                             {INT_MAX, INT_MIN},
                             {INT_MIN, INT_MAX},
                             {639 + 640, 0},
                             {-640, 1}};
    for (const auto& p : points) {
        SCOPED_TRACE(::testing::Message() << "(" << p[0] << ", " << p[1] << ")");
        g_screen.SetPixel(p[0], p[1], CColor(255, 255, 255, 255));
        EXPECT_EQ(Word(g_screen.GetPixel(p[0], p[1])), 0U);
    }
    EXPECT_TRUE(SameImage(FrameBuffer(), Image(640, 480, 0xFF090909), "outside"));
    EXPECT_EQ(g_screen.Index(INT_MAX, INT_MAX), INT_MAX + std::int64_t{INT_MAX} * 640);
    EXPECT_EQ(g_screen.Index(INT_MIN, INT_MIN), INT_MIN + std::int64_t{INT_MIN} * 640);
}

TEST_F(CScreenTest, WithoutAFrameBufferPixelsAreDroppedAndReadAsTransparentBlack)
{
    g_screen.SetPixel(0, 0, CColor(255, 255, 255, 255));
    EXPECT_EQ(Word(g_screen.GetPixel(0, 0)), 0U);
}

TEST_F(CScreenTest, CloseInFrameBufferModeReleasesEverythingAndShutsSdlDown)
{
    g_screen.CreateFrameBuffer();
    void* const texture = Texture();
    void* const renderer = Renderer();
    void* const window = Window();
    g_watched = g_screen.pixels;
    g_watchedFrees = 0;
    spy::Reset();
    Close();
    g_watched = nullptr;
    EXPECT_THAT(spy::Calls(), ElementsAre(Format("SDL_DestroyTexture(%p)", texture),
                                          Format("SDL_DestroyRenderer(%p)", renderer),
                                          Format("SDL_DestroyWindow(%p)", window), "SDL_Quit()"));
    EXPECT_EQ(g_watchedFrees, 1) << "the frame buffer must go back to the heap, once";
    EXPECT_EQ(g_screen.pixels, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0U);
}

TEST_F(CScreenTest, CloseInRendererModeDestroysNoTexture)
{
    spy::Reset();
    Close();
    EXPECT_THAT(spy::Calls(), ElementsAre(Format("SDL_DestroyRenderer(%p)", Renderer()),
                                          Format("SDL_DestroyWindow(%p)", Window()), "SDL_Quit()"));
}

// The address space the process holds now, in bytes.
rlim_t AddressSpaceInUse()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) {
        std::abort();
    }
    std::fclose(statm);
    return rlim_t{pages} * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// A frame buffer that does not fit the address space the process may have is a failure
// line and status 1, not std::bad_alloc's abort. The limit leaves room for the texture, as
// large as the frame, and a few MB more, but not for the frame too.
TEST(CScreenFailure, AFrameBufferThatDoesNotFitIsAFailureLine)
{
    if (!SanitizerEnvironment().empty()) {
        GTEST_SKIP() << "the sanitizers' allocator ends the process itself when memory runs out";
    }
    const ChildResult child = RunInChild([] {
        constexpr int kSide = 2048;
        constexpr rlim_t kFrame = rlim_t{kSide} * kSide * 4;
        g_screen.Open("Quorvath", kSide, kSide);
        const rlimit limit{AddressSpaceInUse() + kFrame + kFrame / 2, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        // qemu-user takes the limit for the program and keeps it to itself.
        void* beyond = std::malloc(2 * kFrame);
        if (beyond != nullptr) {
            std::free(beyond);
            std::printf("no limit");
            return;
        }
        g_screen.CreateFrameBuffer();
    });
    if (child.out == "no limit") {
        GTEST_SKIP() << "this system does not hold the process to its address space limit";
    }
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.out, "Error in CScreen::CreateFrameBuffer : Out of memory\n");
}

} // namespace
