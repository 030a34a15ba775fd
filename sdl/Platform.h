#pragma once

// What differs from one platform to the next, behind one interface: each platform's file in
// sdl/platform/ (Linux.cpp, Windows.cpp, Web.cpp), which the build chooses, does all of it for
// its platform, and what a platform does not need is an empty function there. CSDL calls
// these around the SDL calls they concern.

// Whether the user's environment names SDL's video driver. An empty SDL_VIDEODRIVER names
// none, as SDL reads it.
bool TheUserNamedAVideoDriver();

// Gives SDL the settings it must have before it starts. False, with SDL's error set, where
// SDL must not start at all.
bool PrepareSdl();

// Gives SDL the settings it must have before it creates the renderer, once it runs.
void PrepareRenderer();

// Where SDL found no display it can show a window on, though one was named, sets SDL's error
// to say why and returns true.
bool ExplainTheMissingDisplay();

// Where the display SDL was showing the window on has gone, sets SDL's error to say so.
void ExplainALostDisplay();

// From here until SDL has started, a start that a display never finishes is a failure, and
// SIGINT and SIGTERM end the program at once (sdl/platform/StartWatch.h).
void WatchTheStart();
// SDL has started: the start is no longer watched. A failure ends the watch with the process
// (sdl/Failure.h).
void EndTheStartWatch();
// From the first event polled on, SIGINT and SIGTERM end the run as a close does.
void PassOnAStopRequest();

// Gives the browser its turn between two passes of the wait loop. A browser tab runs one
// thread, so a loop that never hands it back would freeze the page for ever, picture and
// events alike; on the desktop there is no one to hand a turn to.
void GiveTheBrowserItsTurn();
