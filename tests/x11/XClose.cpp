/*
 * Searches the window tree depth first from the root for a viewable window with an exactly equal
 * caption, and asks such a window to close by sending it a client message.
 */
#include "XClose.h"

#include <X11/Xlib.h>

#include <vector>

std::string CaptionOf(Display* display, Window window)
{
    char* text = nullptr;
    std::string caption;
    if (XFetchName(display, window, &text) != 0 && text != nullptr) {
        // Xlib allocated the text, so it is copied before XFree releases it.
        caption = text;
        XFree(text);
    }
    return caption;
}

Window FindCaptioned(Display* display, const std::string& caption)
{
    std::vector<Window> pending = {DefaultRootWindow(display)};
    XSync(display, False);
    while (!pending.empty()) {
        // XQueryTree lists siblings bottom to top, so taking from the back tries the topmost
        // first: of children A, B, window B and all below it come before A. With duplicate
        // captions, the first match in this order wins.
        const Window window = pending.back();
        pending.pop_back();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            // Nothing below an unmapped window is viewable either.
            continue;
        }
        if (CaptionOf(display, window) == caption) {
            return window;
        }
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return 0;
}

void AskToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
