#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "Desktop.h"
#include "ScenePicture.h"

namespace {

// Everything a user can do to the window short of closing it.
void Fidget(const XServer& server, XWindow window)
{
    for (int i = 0; i < 20; ++i) {
        server.MoveMouse(window, 17 * i, 11 * i);
    }
    server.MoveMouse(window, 320, 240);
    for (unsigned button : {1U, 2U, 3U, 4U, 5U}) {
        server.Click(button);
    }
    for (const char* key : {"a", "Escape", "Return", "space", "F4", "q"}) {
        server.PressKey(key);
    }
}

void ExpectOnePresent(const Program& program)
{
    EXPECT_EQ(program.SdlCalls("SDL_UpdateTexture").size(), 1U);
    EXPECT_EQ(program.SdlCalls("SDL_RenderCopy").size(), 1U);
    EXPECT_EQ(program.SdlCalls("SDL_RenderPresent").size(), 1U);
}

TEST(Window, OneWindowCaptionedQuorvathShowsThePictureUntilTheWindowManagerClosesIt)
{
    XServer server;
    Program program(&server, {});
    const XWindow window = program.WaitForPicture(server);
    EXPECT_EQ(server.ViewableWindows().size(), 1U);
    EXPECT_EQ(server.Caption(window), "Quorvath");
    int width = 0, height = 0;
    server.Size(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "window"));

    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    ExpectOnePresent(program);
}

TEST(Window, InputAndCoveringChangeNothingAndDoNotEndIt)
{
    XServer server;
    Program program(&server, {});
    const XWindow window = program.WaitForPicture(server);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "before-input"));
    Fidget(server, window);
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "after-input"));
    server.CoverAndUncover(window);
    EXPECT_TRUE(program.Running());
    ExpectOnePresent(program);

    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
}

TEST(Window, SigtermEndsItWithStatusZero)
{
    XServer server;
    Program program(&server, {});
    program.WaitForPicture(server);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
}

TEST(Window, JunkArgumentsChangeNothing)
{
    XServer server;
    Program program(&server, {"--help", "-x", "", "640", "--width=1", "\xff\xfe", "-- ;rm -rf /"});
    const XWindow window = program.WaitForPicture(server);
    EXPECT_EQ(server.Caption(window), "Quorvath");
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "junk-arguments"));
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(1.0), 0);
    EXPECT_EQ(program.Output(), "");
    ExpectOnePresent(program);
}

TEST(Startup, WithoutAUsableVideoDriverPrintsTheInitLineAndExitsWithOne)
{
    const std::string error = SdlErrorOf([] {
        setenv("SDL_VIDEODRIVER", "bogus", 1);
        SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    });
    Program program(nullptr, {}, {"SDL_VIDEODRIVER=bogus"});
    EXPECT_EQ(program.WaitForExit(10.0), 1);
    EXPECT_EQ(program.Output(), "Error in CSDL::Init : " + error + "\n");
}

TEST(Startup, WithoutAnAcceleratedRendererPrintsTheCreateRendererLineAndExitsWithOne)
{
    const std::string error = SdlErrorOf([] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        SDL_Window* window = SDL_CreateWindow("Quorvath", SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, 640, 480, SDL_WINDOW_SHOWN);
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    });
    Program program(nullptr, {}, {"SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(program.WaitForExit(10.0), 1);
    EXPECT_EQ(program.Output(), "Error in CSDL::CreateRenderer : " + error + "\n");
}

} // namespace
