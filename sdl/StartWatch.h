#pragma once

// A start that a display never finishes. Xlib and libwayland wait for good inside SDL_Init on
// a server that takes the connection and never answers, and a TCP connect that is never
// answered takes Xlib over two minutes; SDL meanwhile turns SIGINT and SIGTERM into a quit
// event that no one takes until the window is up.

// How long SDL may take to start before the program gives up on the display.
constexpr unsigned kStartSeconds = 10;

// From here until SDL has started, or the time is up, the start is watched: past the time, the
// failure line names the display SDL was waiting for and the program exits with status 1.
// Until the first event is polled, SIGINT and SIGTERM end the program at once, by the signal.
void WatchTheStart();

// SDL has started, or the program is failing anyway: the time no longer runs.
void EndTheStartWatch();

// From the first event polled on, SIGINT and SIGTERM end the run as a close does, through
// SDL's quit event, as SDL itself would turn them into one: queues it where one came.
void PassOnAStopRequest();
