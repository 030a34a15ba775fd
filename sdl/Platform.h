#pragma once

// What differs from one platform to the next, kept in this one place of the SDL layer. CSDL
// calls these around the SDL calls they concern; each does nothing where its platform is not.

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

// Shows the failure line, already printed on stdout, where that reaches no one: on Windows,
// a program started from Explorer or the Start menu has let its console go.
void ShowFailureWhereStdoutIsSeenByNoOne(const char* line);
