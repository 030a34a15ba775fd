#include "app/Program.h"

#include "app/Scene.h"
#include "display/CScreen.h"
#include "sdl/CSystem.h"

void ShowPicture()
{
    g_screen.Open("Quorvath", 640, 480);
    g_screen.CreateFrameBuffer();
    g_screen.Clear(CColor(0, 0, 0, 255));
    DrawScene();
    g_screen.Present();
}

void WaitForClose()
{
    // Busy polling, on purpose: the picture never changes, so there is nothing to wait for
    // but the quit event, and each pass handles at most one event.
    while (!g_system.QuitRequested()) {
        g_system.PollEvent();
    }
}
