/*
 * Plays input into the X server through XTEST, as if it came from real devices. Positions within a
 * window are first translated to root coordinates, which fake motion takes. The input methods end
 * in XSync, so the server has handled their requests on return, though a client may not have read
 * the events yet.
 */
#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "XClose.h"

void XInput::MoveMouse(Window window, int x, int y) const
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}

void XInput::Click(unsigned button) const
{
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void XInput::PressKey(const char* keysym) const
{
    // A key code stands for a key, not a character: no Shift is pressed, so "A" types what "a"
    // does.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void XInput::Storm(Window window, int count) const
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym("x"));
    for (int i = 0; i < count; ++i) {
        // Presses and releases fall in alternate rounds of eight: the key goes down at i = 3 and
        // up at 11, the button down at 7 and up at 15. A count that is a multiple of 16 leaves
        // neither held.
        switch (i % 8) {
        case 3:
            XTestFakeKeyEvent(display, key, i % 16 == 3 ? True : False, CurrentTime);
            break;
        case 5: // a turn of the wheel, up or down
            XTestFakeButtonEvent(display, i % 16 == 5 ? 5 : 4, True, CurrentTime);
            XTestFakeButtonEvent(display, i % 16 == 5 ? 5 : 4, False, CurrentTime);
            break;
        case 7:
            XTestFakeButtonEvent(display, 1, i % 16 == 7 ? True : False, CurrentTime);
            break;
        default:
            XTestFakeMotionEvent(display, -1, rootX + i % 640, rootY + (i / 640) % 480,
                                 CurrentTime);
        }
    }
    XSync(display, False);
}

void XInput::RequestClose(Window window) const
{
    AskToClose(display, window);
}
