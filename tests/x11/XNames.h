#pragma once

// Xlib's own names stay out of the callers: its macros clash with GoogleTest's.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's name for a Display

using XWindow = unsigned long;
