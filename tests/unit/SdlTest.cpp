/*
 * Checks the g_sdl wrappers from two sides: calls that succeed, compared with the spy's log of
 * what reached SDL, and calls that fail, which must print one line and end the process with status
 * 1. Successful calls run in the test process, in the order SDL needs: start, window, renderer,
 * texture, then teardown in reverse. Failing calls run through RunInChild, so that the exit ends
 * only the child, and the parent compares its output and exit code. The last test covers starting
 * SDL where there is no display.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "SdlSpy.h"
#include "sdl/CSDL.h"
#include "sdl/Failure.h"

using spy::Format;
using ::testing::ElementsAre;

namespace {

// Format's %p takes a void*, while the handles have their own types and some point to const. The
// parameter accepts them all by implicit conversion and the cast drops the const; nothing is
// written through the result.
void* P(const void* handle)
{
    return const_cast<void*>(handle);
}

TEST(CSDL, EveryWrapperForwardsItsArgumentsAndResultUnchanged)
{
    spy::Reset();
    g_sdl.Init(SDL_INIT_VIDEO);
    // Zeroed, so that a width above 0 afterwards shows that SDL filled this very rectangle through
    // the forwarded pointer.
    SDL_Rect area{};
    const int bounds = g_sdl.GetDisplayUsableBounds(0, &area);
    // The four numbers differ, so that swapped arguments show in the logged line.
    SDL_Window* window = g_sdl.CreateWindow("forward", 3, 4, 50, 40, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    g_sdl.SetRenderDrawColor(renderer, 1, 2, 3, 4);
    g_sdl.RenderClear(renderer);
    SDL_Texture* texture =
        g_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 5, 6);
    const SDL_Rect rect{1, 1, 2, 2};
    // Differs from the source rectangle in address as well as in numbers: the log holds addresses,
    // and exchanged pointers must not match.
    const SDL_Rect target{7, 8, 9, 10};
    const Uint32 words[4] = {};
    // The pitch is in bytes: two pixels of 4 bytes make 8, and two such rows use up the four
    // words.
    g_sdl.UpdateTexture(texture, &rect, words, 8);
    g_sdl.RenderCopy(renderer, texture, &rect, &target);
    g_sdl.RenderPresent(renderer);
    // Starting video and opening a window can queue events of their own. Left there, one of them
    // would be polled instead of the user event pushed next.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event pushed{};
    pushed.type = SDL_USEREVENT;
    SDL_PushEvent(&pushed);
    SDL_Event event;
    const int polled = g_sdl.PollEvent(&event);
    // Both readings differ from run to run, so they are kept to build the expected log lines from.
    const Uint64 counter = g_sdl.GetPerformanceCounter();
    const Uint64 frequency = g_sdl.GetPerformanceFrequency();
    g_sdl.Delay(2);
    g_sdl.DestroyTexture(texture);
    g_sdl.DestroyRenderer(renderer);
    g_sdl.DestroyWindow(window);
    g_sdl.Quit();

    EXPECT_EQ(bounds, 0);
    EXPECT_GT(area.w, 0);
    EXPECT_EQ(polled, 1);
    EXPECT_EQ(event.type, Uint32{SDL_USEREVENT});
    EXPECT_THAT(
        spy::Calls(),
        ElementsAre(
            "SDL_Init(0x20) = 0", Format("SDL_GetDisplayUsableBounds(0, %p) = 0", P(&area)),
            Format("SDL_CreateWindow(\"forward\", 0x3, 0x4, 50, 40, 0x8) = %p", P(window)),
            Format("SDL_CreateRenderer(%p, -1, 0x2) = %p", P(window), P(renderer)),
            Format("SDL_SetRenderDrawColor(%p, 1, 2, 3, 4) = 0", P(renderer)),
            Format("SDL_RenderClear(%p) = 0", P(renderer)),
            Format("SDL_CreateTexture(%p, 0x16362004, 0, 5, 6) = %p", P(renderer), P(texture)),
            Format("SDL_UpdateTexture(%p, %p, %p, 8) = 0", P(texture), P(&rect), P(words)),
            Format("SDL_RenderCopy(%p, %p, %p, %p) = 0", P(renderer), P(texture), P(&rect),
                   P(&target)),
            Format("SDL_RenderPresent(%p)", P(renderer)),
            Format("SDL_PollEvent(%p) = 1, type 0x8000", P(&event)),
            Format("SDL_GetPerformanceCounter() = %llu", static_cast<unsigned long long>(counter)),
            Format("SDL_GetPerformanceFrequency() = %llu",
                   static_cast<unsigned long long>(frequency)),
            "SDL_Delay(2)", Format("SDL_DestroyTexture(%p)", P(texture)),
            Format("SDL_DestroyRenderer(%p)", P(renderer)),
            Format("SDL_DestroyWindow(%p)", P(window)), "SDL_Quit()"));
}

// The call under way while SDL runs a call is the wrapper that made it: a lost Wayland
// compositor, met deep inside SDL, is reported under that name.
TEST(CSDL, EveryWrapperIsTheCallUnderWayWhileSdlRunsIt)
{
    // These live outside the table because its lambdas capture them by reference: a row that
    // creates a handle stores it here for the later rows that use and destroy it.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Rect area{};
    SDL_Event event;
    const Uint32 words[16] = {};
    // In order, each on what the rows before it made; Init not first, so that it must name
    // itself.
    const std::pair<const char*, std::function<void()>> wrappers[] = {
        {"CSDL::GetPerformanceCounter", [] { g_sdl.GetPerformanceCounter(); }},
        {"CSDL::GetPerformanceFrequency", [] { g_sdl.GetPerformanceFrequency(); }},
        {"CSDL::Delay", [] { g_sdl.Delay(0); }},
        {"CSDL::Init", [] { g_sdl.Init(SDL_INIT_VIDEO); }},
        {"CSDL::GetDisplayUsableBounds", [&] { g_sdl.GetDisplayUsableBounds(0, &area); }},
        {"CSDL::CreateWindow",
         [&] { window = g_sdl.CreateWindow("under way", 0, 0, 4, 4, SDL_WINDOW_HIDDEN); }},
        {"CSDL::CreateRenderer",
         [&] { renderer = g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED); }},
        {"CSDL::SetRenderDrawColor", [&] { g_sdl.SetRenderDrawColor(renderer, 1, 2, 3, 4); }},
        {"CSDL::RenderClear", [&] { g_sdl.RenderClear(renderer); }},
        {"CSDL::CreateTexture",
         [&] {
             texture = g_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, 4, 4);
         }},
        {"CSDL::UpdateTexture", [&] { g_sdl.UpdateTexture(texture, nullptr, words, 16); }},
        {"CSDL::RenderCopy", [&] { g_sdl.RenderCopy(renderer, texture, nullptr, nullptr); }},
        {"CSDL::RenderPresent", [&] { g_sdl.RenderPresent(renderer); }},
        {"CSDL::PollEvent", [&] { g_sdl.PollEvent(&event); }},
        {"CSDL::DestroyTexture", [&] { g_sdl.DestroyTexture(texture); }},
        {"CSDL::DestroyRenderer", [&] { g_sdl.DestroyRenderer(renderer); }},
        {"CSDL::DestroyWindow", [&] { g_sdl.DestroyWindow(window); }},
        {"CSDL::Quit", [] { g_sdl.Quit(); }},
    };
    std::vector<std::string> underWay;
    spy::Reset();
    // Notes the name under way each time the spy reports a call, while the wrapper has not yet
    // returned.
    spy::Watch([&](const std::string& /*line*/) { underWay.emplace_back(CallUnderWay()); });
    for (const auto& [name, call] : wrappers) {
        // Emptied for each row, so that the match below also fails when a wrapper makes no SDL
        // call or more than one.
        underWay.clear();
        call();
        // One SDL call, made under the wrapper's own name.
        EXPECT_THAT(underWay, ElementsAre(name));
    }
    // The watcher refers to the local vector, so it must be gone before the test returns.
    spy::Watch(nullptr);
}

// Each of these makes one checked wrapper fail for real in SDL.
struct FailingCall {
    // The name expected in the failure line, and the source of the test's own name.
    const char* name;
    // Runs in a child process, since the failing wrapper does not return.
    std::function<void()> body;
};

// Some callers drop the result and want only a started SDL. The window is never destroyed here; it
// goes with the child process.
SDL_Renderer* HiddenRenderer()
{
    g_sdl.Init(SDL_INIT_VIDEO);
    SDL_Window* window = g_sdl.CreateWindow("fail", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    return g_sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

SDL_Texture* SmallTexture(SDL_Renderer* renderer)
{
    return g_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
}

// Setup goes through checked wrappers too, and only the last call of a row is meant to fail. If an
// earlier one fails, the printed name differs from the row's and the test shows it.
const FailingCall kFailingCalls[] = {
    {"CSDL::Init",
     [] {
         // The final 1 replaces a driver already named in the environment, which would otherwise
         // let Init succeed.
         setenv("SDL_VIDEODRIVER", "bogus", 1);
         g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
     }},
    {"CSDL::CreateWindow",
     [] {
         // SDL starts video by itself for a first window, so ask for one too large instead.
         g_sdl.Init(SDL_INIT_VIDEO);
         g_sdl.CreateWindow("too large", 0, 0, 1 << 20, 16, SDL_WINDOW_HIDDEN);
     }},
    {"CSDL::CreateRenderer",
     [] {
         g_sdl.Init(SDL_INIT_VIDEO);
         g_sdl.CreateRenderer(nullptr, -1, SDL_RENDERER_ACCELERATED);
     }},
    {"CSDL::SetRenderDrawColor",
     [] {
         HiddenRenderer();
         g_sdl.SetRenderDrawColor(nullptr, 1, 2, 3, 4);
     }},
    {"CSDL::RenderClear",
     [] {
         HiddenRenderer();
         g_sdl.RenderClear(nullptr);
     }},
    {"CSDL::CreateTexture",
     [] {
         // Renderer, format and access are valid, which leaves the zero size as the only reason to
         // refuse.
         g_sdl.CreateTexture(HiddenRenderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                             0, 0);
     }},
    {"CSDL::UpdateTexture",
     [] {
         // SDL marks a texture dead before it frees it, so a destroyed one is refused.
         SDL_Texture* texture = SmallTexture(HiddenRenderer());
         const Uint32 words[16] = {};
         g_sdl.DestroyTexture(texture);
         g_sdl.UpdateTexture(texture, nullptr, words, 16);
     }},
    {"CSDL::RenderCopy",
     [] {
         // A texture of another renderer.
         SDL_Texture* texture = SmallTexture(HiddenRenderer());
         SDL_Window* other = g_sdl.CreateWindow("other", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
         g_sdl.RenderCopy(g_sdl.CreateRenderer(other, -1, SDL_RENDERER_ACCELERATED), texture,
                          nullptr, nullptr);
     }},
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the struct's raw bytes.
void PrintTo(const FailingCall& call, std::ostream* os)
{
    *os << call.name;
}

class CSDLFailure : public ::testing::TestWithParam<FailingCall> {};

TEST_P(CSDLFailure, PrintsTheWrapperAndSdlsTextThenExitsWithOne)
{
    const ChildResult child = RunInChild(GetParam().body);
    EXPECT_EQ(child.exitCode, 1);
    // Without this, a failure with no SDL text would still match the line built below.
    EXPECT_FALSE(child.sdlError.empty());
    EXPECT_EQ(child.out, Format("Error in %s : %s\n", GetParam().name, child.sdlError.c_str()));
}

// A place with no display: no X server, no Wayland compositor, and no driver named.
void LeaveNoDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A driver inherited from the test run would count as asked for and hide the fallback.
    unsetenv("SDL_VIDEODRIVER");
    // Wayland would also look for a compositor's default socket here.
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
}

TEST(CSDL, InitRefusesSdlsFallBackToTheInvisibleOffscreenDriverUnlessItIsAskedFor)
{
    // The premise: raw SDL starts without complaint there, on the offscreen driver.
    const ChildResult raw = RunInChild([] {
        LeaveNoDisplay();
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == 0) {
            std::printf("%s", SDL_GetCurrentVideoDriver());
        }
    });
    // If SDL did not fall back here, the next check would prove nothing, so the test stops.
    ASSERT_EQ(raw.out, "offscreen");

    const ChildResult fallBack = RunInChild([] {
        LeaveNoDisplay();
        g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    });
    EXPECT_EQ(fallBack.exitCode, 1);
    EXPECT_EQ(fallBack.out, "Error in CSDL::Init : No available video device\n");

    const ChildResult asked = RunInChild([] {
        LeaveNoDisplay();
        // Must follow LeaveNoDisplay, which unsets this variable.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        g_sdl.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        std::printf("%s", SDL_GetCurrentVideoDriver());
    });
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_EQ(asked.out, "offscreen");
}

// GoogleTest names may not contain colons, so the six characters of "CSDL::" are cut:
// "CSDL::RenderClear" becomes "RenderClear".
INSTANTIATE_TEST_SUITE_P(EightCheckedCalls, CSDLFailure, ::testing::ValuesIn(kFailingCalls),
                         [](const auto& info) { return std::string(info.param.name).substr(6); });

} // namespace
