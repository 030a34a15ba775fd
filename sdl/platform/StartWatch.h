#pragma once

#include "sdl/Platform.h"

// A start that a display never finishes. Xlib and libwayland wait for good inside SDL_Init on
// a server that takes the connection and never answers, and a TCP connect that is never
// answered takes Xlib over two minutes; SDL meanwhile turns SIGINT and SIGTERM into a quit
// event that no one takes until the window is up.

// How long SDL may take to start before the program gives up on the display.
constexpr unsigned kStartSeconds = 10;

// WatchTheStart, EndTheStartWatch and PassOnAStopRequest (sdl/Platform.h) are here. Past
// kStartSeconds the failure line names the display SDL was waiting for and the program exits
// with status 1. Until the first event is polled, SIGINT and SIGTERM end the program at once,
// by the signal; from then on PassOnAStopRequest queues SDL's quit event where one came, as
// SDL itself would turn them into one.
