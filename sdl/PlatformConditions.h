#pragma once

// The platforms the program tells apart, one condition per concern, for every file that
// needs one. Each is 1 or 0, so that code reads #if QUORVATH_WINDOWS.

// Windows: the console of a program started from Explorer, and scaled desktops.
#if defined(_WIN32)
#define QUORVATH_WINDOWS 1
#else
#define QUORVATH_WINDOWS 0
#endif

// A web page (Emscripten): the canvas, and the browser's turn in the wait loop.
#if defined(__EMSCRIPTEN__)
#define QUORVATH_WEB 1
#else
#define QUORVATH_WEB 0
#endif

// A Unix desktop (Linux, the BSDs), where SDL shows the window through X11 or Wayland.
// Emscripten calls itself Unix too; its page is the web.
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#define QUORVATH_X11_AND_WAYLAND 1
#else
#define QUORVATH_X11_AND_WAYLAND 0
#endif
