#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Image.h"
#include "ScenePicture.h"
#include "SdlSpy.h"
#include "app/Program.h"
#include "display/CScreen.h"
#include "sdl/CSystem.h"

using spy::Format;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

// The program's own run up to the wait, on the offscreen driver.
TEST(Program, ShowPictureHandsTheSceneToTheTextureAndPresentsItOnce)
{
    spy::Reset();
    ShowPicture();
    void* const window = g_screen.window;
    void* const renderer = g_screen.renderer;
    void* const texture = g_screen.texture;
    EXPECT_THAT(
        spy::Calls(),
        ElementsAre(
            "SDL_Init(0x21) = 0",
            AllOf(StartsWith("SDL_GetDisplayUsableBounds(0, 0x"), EndsWith(") = 0")),
            Format("SDL_CreateWindow(\"Quorvath\", 0x1fff0000, 0x1fff0000, 640, 480, "
                   "0x4) = %p",
                   window),
            Format("SDL_CreateRenderer(%p, -1, 0x2) = %p", window, renderer),
            Format("SDL_CreateTexture(%p, 0x16362004, 0, 640, 480) = %p", renderer, texture),
            Format("SDL_UpdateTexture(%p, (nil), %p, 2560) = 0", texture,
                   static_cast<void*>(g_screen.pixels)),
            Format("SDL_RenderCopy(%p, %p, (nil), (nil)) = 0", renderer, texture),
            Format("SDL_RenderPresent(%p)", renderer)));
    // The words handed over, alpha included, and what reached the target.
    EXPECT_TRUE(SameImage(FrameBuffer(), ScenePicture(), "uploaded"));
    EXPECT_TRUE(SameImage(ReadRenderTarget(g_screen.renderer, 640, 480), ScenePicture(), "target",
                          0xFFFFFF));
    g_screen.Close();
}

Uint32 PushQuit(Uint32 /*interval*/, void* /*unused*/)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

// A window event, then an empty queue: the same picture is shown once more, and nothing
// else happens until the quit event, which comes later from SDL's timer thread.
TEST(Program, WaitForClosePresentsThePictureAgainOnceAfterWindowEventsWhenTheQueueRunsEmpty)
{
    g_system = CSystem();
    ShowPicture();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&window);
    ASSERT_NE(SDL_AddTimer(200, PushQuit, nullptr), 0) << SDL_GetError();
    spy::Reset();
    WaitForClose();

    void* const renderer = g_screen.renderer;
    void* const texture = g_screen.texture;
    EXPECT_THAT(spy::Calls(),
                ElementsAre(AllOf(StartsWith("SDL_PollEvent("), EndsWith(" = 1, type 0x200")),
                            AllOf(StartsWith("SDL_PollEvent("), EndsWith(") = 0")),
                            Format("SDL_UpdateTexture(%p, (nil), %p, 2560) = 0", texture,
                                   static_cast<void*>(g_screen.pixels)),
                            Format("SDL_RenderCopy(%p, %p, (nil), (nil)) = 0", renderer, texture),
                            Format("SDL_RenderPresent(%p)", renderer),
                            AllOf(StartsWith("SDL_PollEvent("), EndsWith(" = 1, type 0x100"))));
    EXPECT_TRUE(SameImage(ReadRenderTarget(g_screen.renderer, 640, 480), ScenePicture(), "again",
                          0xFFFFFF));
    g_screen.Close();
}

// A storm of events ahead of the quit event: each pass takes one, the mouse ends where the
// last motion put it, no pixel changes and nothing is presented again.
TEST(Program, WaitForCloseTakesOneEventAPassUntilTheQuitEventBehindAStorm)
{
    g_system = CSystem();
    ShowPicture();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const Uint32 types[] = {SDL_MOUSEMOTION,   SDL_KEYDOWN,    SDL_KEYUP,       SDL_MOUSEBUTTONDOWN,
                            SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_WINDOWEVENT, SDL_MOUSEMOTION};
    const int storm = 50000;
    int lastX = 0;
    int lastY = 0;
    for (int i = 0; i < storm; ++i) {
        SDL_Event event{};
        event.type = types[i % 8];
        // Where a motion keeps its position, other events keep other numbers.
        event.motion.x = i % 640;
        event.motion.y = i / 640;
        if (event.type == SDL_MOUSEMOTION) {
            lastX = i % 640;
            lastY = i / 640;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event after{};
    after.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&after);
    spy::Reset();
    WaitForClose();

    EXPECT_TRUE(g_system.QuitRequested());
    EXPECT_EQ(g_system.mouseX, lastX);
    EXPECT_EQ(g_system.mouseY, lastY);
    EXPECT_EQ(spy::CallsTo("SDL_PollEvent").size(), std::size_t(storm) + 1);
    EXPECT_THAT(spy::Calls().back(), ::testing::EndsWith("type 0x100"));
    EXPECT_TRUE(spy::CallsTo("SDL_RenderPresent").empty());
    EXPECT_TRUE(SameImage(FrameBuffer(), ScenePicture(), "after-events"));
    // The motion behind the quit event is left on the queue.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 1);
    g_screen.Close();
}

} // namespace
