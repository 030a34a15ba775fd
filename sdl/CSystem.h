#pragma once

#include <SDL.h>

// The event state the program reacts to, and a delay and a stopwatch on SDL's counter.
class CSystem {
public:
    // constexpr, so g_system is set up by constant initialisation, before any code runs.
    // startTicks means nothing until StartTimer; it reads 0 before that.
    constexpr CSystem()
        : mouseX(0), mouseY(0), quit(false), startTicks(0), windowChanged(false), repaintDue(false)
    {}

    void Delay(Uint32 ms);
    bool QuitRequested() const { return quit; }
    // Takes at most one event off SDL's queue.
    void PollEvent();
    // True once after window events, when a poll has then found the queue empty: whatever
    // they did to the window (mapped, decorated, uncovered) has happened, and the window
    // may need the picture again.
    bool TakeRepaint();
    void StartTimer();
    float ElapsedMs();

    Sint32 mouseX;
    Sint32 mouseY;
    bool quit;
    Uint64 startTicks;
    // A window event has been taken since the last repaint was due.
    bool windowChanged;
    bool repaintDue;
};

extern CSystem g_system;
