#include "app/Program.h"

#include "app/Scene.h"
#include "display/CScreen.h"
#include "sdl/CSystem.h"
#include "sdl/Platform.h"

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
    // but the quit event, and each pass handles at most one event. The same picture is
    // shown again after window events: a Wayland compositor shows a new window's title bar
    // only with the window's next frame, and an X server without a compositor forgets what
    // an uncovered window showed.
    while (!g_system.QuitRequested()) {
        g_system.PollEvent();
        if (g_system.TakeRepaint()) {
            g_screen.Present();
        }
        GiveTheBrowserItsTurn();
    }
}
