#include "sdl/CSystem.h"

#include "sdl/CSDL.h"

CSystem g_system;

void CSystem::Delay(Uint32 ms)
{
    g_sdl.Delay(ms);
}

void CSystem::PollEvent()
{
    SDL_Event event;
    if (g_sdl.PollEvent(&event) == 0) {
        // A burst of window events is over only once the queue runs dry: a compositor maps,
        // activates and decorates a new window in several steps, and only the last counts.
        repaintDue = repaintDue || windowChanged;
        windowChanged = false;
        return;
    }
    if (event.type == SDL_QUIT) {
        quit = true;
    } else if (event.type == SDL_MOUSEMOTION) {
        mouseX = event.motion.x;
        mouseY = event.motion.y;
    } else if (event.type == SDL_WINDOWEVENT) {
        windowChanged = true;
    }
}

bool CSystem::TakeRepaint()
{
    const bool due = repaintDue;
    repaintDue = false;
    return due;
}

void CSystem::StartTimer()
{
    startTicks = g_sdl.GetPerformanceCounter();
}

float CSystem::ElapsedMs()
{
    // Unsigned, so a counter that went backwards reads as a huge span, not a negative one.
    const Uint64 ticks = g_sdl.GetPerformanceCounter() - startTicks;
    const double scaled = static_cast<double>(static_cast<float>(ticks)) * 1000.0;
    const auto frequency = static_cast<double>(g_sdl.GetPerformanceFrequency());
    return static_cast<float>(scaled / frequency);
}
