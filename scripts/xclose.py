#!/usr/bin/python3
"""Asks the window named on the command line to close, as a window manager does when
the user clicks its close button: a WM_DELETE_WINDOW message. Exits 1 if there is no
such window on $DISPLAY."""
import sys

from Xlib import X, display, protocol


def find(window, name):
    if window.get_wm_name() == name:
        return window
    for child in window.query_tree().children:
        found = find(child, name)
        if found:
            return found
    return None


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "Quorvath"
    screen = display.Display()
    window = find(screen.screen().root, name)
    if window is None:
        print(f"no window named {name!r}", file=sys.stderr)
        return 1
    protocols = screen.intern_atom("WM_PROTOCOLS")
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                           data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    # A round trip, not a flush: the X server may drop a request still unread when its
    # client hangs up, and a slow program then never hears of the close.
    screen.sync()
    return 0


if __name__ == "__main__":
    sys.exit(main())
