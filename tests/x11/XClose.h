#pragma once

#include <string>

#include "XNames.h"

// The caption (WM_NAME) of a window, or empty.
std::string CaptionOf(_XDisplay* display, XWindow window);

// The viewable window of that caption, at any depth below the root (a window manager puts
// each client window into a frame of its own), or 0.
XWindow FindCaptioned(_XDisplay* display, const std::string& caption);

// What a window manager sends when the user clicks the close button: a WM_DELETE_WINDOW
// message. It returns after a round trip, not a flush: the server may drop a request still
// unread when its client hangs up, and a slow program then never hears of the close.
void AskToClose(_XDisplay* display, XWindow window);
