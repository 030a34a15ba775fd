#pragma once

// Why SDL found no X server where DISPLAY names one that is there. A server that turns a
// client away (no cookie, as for another user, su or sudo) gives its reason, and Xlib
// writes it on stderr only; SDL then tries its other drivers and reports no video device
// at all. The program asks the server again, on a connection of its own, and reads the
// reason.

// Where the X server that DISPLAY names is there but refuses a client, sets SDL's error to
// say so, with the server's reason, and returns true.
bool ExplainARefusingXServer();
