#pragma once

#include <string>

// What the Wayland compositor that WAYLAND_DISPLAY names offers, asked before SDL starts,
// on a connection of the program's own. SDL 2.26's wayland driver crashes in SDL_Init on a
// compositor without a seat (weston's headless backend, kiosks, remote sessions), and waits
// for ever on one that takes the connection but never answers.
enum class WaylandOffer {
    // No compositor there, or one whose answer libwayland would take for a protocol error,
    // as SDL then finds too.
    Nothing,
    // A compositor that took the connection and did not list its globals in time.
    NoAnswer,
    // A compositor without a wl_seat: no input, and no start for SDL.
    NoSeat,
    // A compositor with a wl_seat: SDL's wayland driver can start there.
    Seat,
};

// How long the compositor has to list its globals.
constexpr int kWaylandAnswerSeconds = 2;

// Found as libwayland finds it: WAYLAND_DISPLAY as a full path, or as a name in
// XDG_RUNTIME_DIR.
WaylandOffer AskTheWaylandCompositor();

// How far the compositor's answer to the probe's requests has got, read exactly as
// libwayland 1.21 reads it: Broken where libwayland would end the connection.
enum class WaylandAnswer { Incomplete, Broken, NoSeat, Seat };

// Reads the whole messages at the front of pending, the bytes received and not yet read, and
// removes them; seat keeps whether a wl_seat has been listed.
WaylandAnswer ReadWaylandAnswer(std::string* pending, bool* seat);

// SDL draws on Wayland through EGL alone, which it loads as it creates the window: the
// library that SDL_VIDEO_EGL_DRIVER names, else libEGL.so.1. Where that cannot be loaded,
// as on a minimal install, the window would fail there, while X11 could show it.
bool EglLoads();
