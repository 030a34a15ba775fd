#pragma once

#include <cstddef>

// How the program fails: one line on stdout, "Error in <call> : <SDL's error text>", and exit
// status 1. CSDL's checked calls end here, and so does a failure that SDL meets deep inside
// one of them without reporting it, which the Wayland guard finds. Nothing here calls back
// into the code above it: what a platform adds to the way out, it hands down beforehand.

// The CSDL call under way, or the last one: a failure met deep inside a call is that call's.
void BeginCall(const char* name);
const char* CallUnderWay();

// Prints the failure line of where, with SDL's error text, and exits with status 1.
// Nothing is released: the process is ending anyway.
[[noreturn]] void FailIn(const char* where);

// Whether the program is on its way out through FailIn: an alarm that comes meanwhile must
// not print a line of its own.
bool Failing();

// Shows each failure line through show as well, once it is on stdout, for a platform where
// stdout reaches no one.
void AlsoShowFailuresThrough(void (*show)(const char* line));

// The failure line without its new line, cut to size. Text from a display server can hold
// anything: each control byte shows as '?', so that the line stays one line and sends the
// terminal nothing.
void FormatFailureLine(char* line, std::size_t size, const char* where, const char* text);

// Whether SDL, asked for video where the user named no driver, found no display it can show
// a window on. SDL 2.26 then falls back to its offscreen driver: the window exists only in
// memory, no one can see or close it, and the program would wait for ever (later SDLs use
// offscreen only when it is asked for). Given the drivers to try, as the program gives them
// beside a Wayland compositor, SDL fails instead, saying that they are not available.
bool FoundNoDisplay(bool started);

// The program's own words for a display it cannot use, each set as SDL's error; the manual
// page's DIAGNOSTICS has an entry for every one. An error is an errno value, given in the
// system's words.
void SayNoVideoDevice();
void SayNoWaylandCompositorAnswers(const char* name, int error);
void SayTheWaylandCompositorWasLost(int error);
void SayTheWaylandCompositorOffersNoSeat(const char* name);
void SayTheWaylandCompositorDidNotAnswer(const char* name, int seconds);
void SayTheXServerRefused(const char* display, const char* reason);
