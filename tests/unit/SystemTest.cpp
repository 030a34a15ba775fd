#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "SdlSpy.h"
#include "sdl/CSystem.h"

namespace {

// Real SDL events on SDL's real queue; only the event subsystem is needed.
class CSystemEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        g_system = CSystem();
    }
    void TearDown() override { SDL_Quit(); }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void PushQuit()
    {
        SDL_Event event{};
        event.type = SDL_QUIT;
        Push(event);
    }
    static void PushMotion(Sint32 x, Sint32 y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        // Relative motion that a careless handler might take for the position.
        event.motion.xrel = -5;
        event.motion.yrel = -6;
        Push(event);
    }
    // SDL queues a sentinel behind the events present at a poll; it is not counted here.
    static int Queued()
    {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1);
    }
};

TEST_F(CSystemEvents, AnEmptyQueueChangesNothing)
{
    g_system.mouseX = 7;
    g_system.mouseY = 8;
    g_system.PollEvent();
    EXPECT_EQ(g_system.mouseX, 7);
    EXPECT_EQ(g_system.mouseY, 8);
    EXPECT_FALSE(g_system.QuitRequested());
}

TEST_F(CSystemEvents, MotionThenQuitTakesTwoPolls)
{
    PushMotion(120, 45);
    PushQuit();
    g_system.PollEvent();
    EXPECT_EQ(g_system.mouseX, 120);
    EXPECT_EQ(g_system.mouseY, 45);
    EXPECT_FALSE(g_system.QuitRequested());
    g_system.PollEvent();
    EXPECT_TRUE(g_system.QuitRequested());
    EXPECT_EQ(Queued(), 0);
}

TEST_F(CSystemEvents, MotionAfterQuitStillMovesTheMouseAndQuitStays)
{
    PushQuit();
    PushMotion(-3, 600);
    g_system.PollEvent();
    g_system.PollEvent();
    EXPECT_TRUE(g_system.QuitRequested());
    EXPECT_EQ(g_system.mouseX, -3);
    EXPECT_EQ(g_system.mouseY, 600);
    g_system.PollEvent();
    EXPECT_TRUE(g_system.QuitRequested());
}

TEST_F(CSystemEvents, OtherEventsAreTakenOffTheQueueWithoutEffect)
{
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_Event keyUp = key;
    keyUp.type = SDL_KEYUP;
    // A button event keeps its position where a motion event keeps its own.
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.x = 99;
    button.button.y = 98;
    SDL_Event buttonUp = button;
    buttonUp.type = SDL_MOUSEBUTTONUP;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_CLOSE;
    const SDL_Event events[] = {key, keyUp, button, buttonUp, wheel, window};
    for (const SDL_Event& event : events) {
        Push(event);
    }
    int left = 6;
    for (const SDL_Event& event : events) {
        SCOPED_TRACE(event.type);
        g_system.PollEvent();
        EXPECT_EQ(Queued(), --left);
        EXPECT_EQ(g_system.mouseX, 0);
        EXPECT_EQ(g_system.mouseY, 0);
        EXPECT_FALSE(g_system.QuitRequested());
    }
}

// A repaint is due once after a burst of window events, at the first poll that finds the
// queue empty, and at no other time.
TEST_F(CSystemEvents, ARepaintIsDueOnceAfterWindowEventsWhenTheQueueHasRunEmpty)
{
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;

    // A fresh state owes nothing: the picture was presented just before the wait began.
    g_system.PollEvent();
    EXPECT_FALSE(g_system.TakeRepaint()) << "a repaint with no window event";

    Push(window);
    g_system.PollEvent();
    EXPECT_FALSE(g_system.TakeRepaint()) << "the burst may not be over";
    g_system.PollEvent();
    EXPECT_TRUE(g_system.TakeRepaint());
    EXPECT_FALSE(g_system.TakeRepaint()) << "taken twice";
    g_system.PollEvent();
    EXPECT_FALSE(g_system.TakeRepaint()) << "an empty queue alone";

    // A burst of several window events with other events among them: one repaint, at its end.
    Push(window);
    Push(key);
    window.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(window);
    PushMotion(1, 2);
    for (int i = 0; i < 4; ++i) {
        g_system.PollEvent();
        EXPECT_FALSE(g_system.TakeRepaint()) << "event " << i;
    }
    g_system.PollEvent();
    EXPECT_TRUE(g_system.TakeRepaint());

    // Events that do not touch the window ask for nothing.
    Push(key);
    PushMotion(3, 4);
    for (int i = 0; i < 3; ++i) {
        g_system.PollEvent();
        EXPECT_FALSE(g_system.TakeRepaint());
    }
    EXPECT_EQ(g_system.mouseX, 3);
}

unsigned long long SpiedValue(const std::string& call)
{
    return std::stoull(call.substr(call.rfind(' ') + 1));
}

// What ElapsedMs must return for these readings: the tick difference rounded to float,
// times 1000 in double, divided by the frequency in double, rounded to float.
float ExpectedMs(Uint64 start, Uint64 counter, Uint64 frequency)
{
    const auto ticks = static_cast<float>(counter - start);
    return static_cast<float>(static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency));
}

// Starts that make each conversion matter: a tick count too long for a float's 24 bits,
// and starts after the counter, whose difference wraps around to a huge count.
class CSystemStopwatch : public ::testing::TestWithParam<Uint64> {};

TEST_P(CSystemStopwatch, ReadsTheCounterThenTheFrequencyAndConvertsInTheListedOrder)
{
    g_system.startTicks = GetParam();
    spy::Reset();
    const float elapsed = g_system.ElapsedMs();
    const auto counter = spy::CallsTo("SDL_GetPerformanceCounter");
    const auto frequency = spy::CallsTo("SDL_GetPerformanceFrequency");
    ASSERT_EQ(spy::Calls().size(), 2U);
    ASSERT_EQ(counter.size(), 1U);
    ASSERT_EQ(spy::Calls()[1], frequency.at(0));
    EXPECT_EQ(elapsed, ExpectedMs(GetParam(), SpiedValue(counter[0]), SpiedValue(frequency[0])));
}

INSTANTIATE_TEST_SUITE_P(Starts, CSystemStopwatch,
                         ::testing::Values(0, 1, (Uint64{1} << 40) + 12345,
                                           std::numeric_limits<Uint64>::max(), Uint64{1} << 63));

TEST(CSystemTimer, ElapsedMsTwiceMeasuresBothFromTheSameStart)
{
    spy::Reset();
    g_system.StartTimer();
    const Uint64 start = SpiedValue(spy::Calls().at(0));
    EXPECT_EQ(g_system.startTicks, start);
    const float first = g_system.ElapsedMs();
    g_system.Delay(5);
    const float second = g_system.ElapsedMs();

    const auto counters = spy::CallsTo("SDL_GetPerformanceCounter");
    const auto frequencies = spy::CallsTo("SDL_GetPerformanceFrequency");
    ASSERT_EQ(counters.size(), 3U);
    ASSERT_EQ(frequencies.size(), 2U);
    EXPECT_EQ(g_system.startTicks, start);
    EXPECT_EQ(first, ExpectedMs(start, SpiedValue(counters[1]), SpiedValue(frequencies[0])));
    EXPECT_EQ(second, ExpectedMs(start, SpiedValue(counters[2]), SpiedValue(frequencies[1])));
    EXPECT_GE(second, first + 5.0F);
    EXPECT_THAT(spy::Calls(), ::testing::Contains("SDL_Delay(5)"));
}

} // namespace
