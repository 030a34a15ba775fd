#pragma once

#include <SDL.h>

// The event state the program reacts to, and a delay and a stopwatch on SDL's counter.
class CSystem {
public:
    // constexpr, so g_system is set up by constant initialisation, before any code runs.
    // startTicks means nothing until StartTimer; it reads 0 before that.
    constexpr CSystem() : mouseX(0), mouseY(0), quit(false), startTicks(0) {}

    void Delay(Uint32 ms);
    bool QuitRequested() const { return quit; }
    // Takes at most one event off SDL's queue.
    void PollEvent();
    void StartTimer();
    float ElapsedMs();

    Sint32 mouseX;
    Sint32 mouseY;
    bool quit;
    Uint64 startTicks;
};

extern CSystem g_system;
