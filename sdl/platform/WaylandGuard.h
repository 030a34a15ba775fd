#pragma once

// SDL 2.26 on Wayland does not treat a lost compositor as a failure: a connection lost
// during SDL_Init leads to a crash, during SDL_CreateWindow to a wait that spins for ever,
// and later to a quit event, as if the user had closed the window. The guard makes each of
// these the failure of the CSDL call that meets it, with the line that says so.

// Where SDL's wayland driver runs and has lost its connection, sets SDL's error to
// say so and returns true.
bool ExplainALostWaylandCompositor();

// Where WAYLAND_DISPLAY names a compositor that SDL could not reach or lost while it
// started, sets SDL's error to say so and returns true.
bool ExplainAnUnreachableWaylandCompositor();

// Whether SDL's wayland driver is connecting to the compositor now, or holds a connection.
bool SdlIsOnTheWaylandCompositor();
