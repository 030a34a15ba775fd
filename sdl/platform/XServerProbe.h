#pragma once

#include <cstddef>
#include <string>

// Why SDL found no X server where DISPLAY names one that is there. A server that turns a
// client away (no cookie, as for another user, su or sudo) gives its reason, and Xlib
// writes it on stderr only; SDL then tries its other drivers and reports no video device
// at all. The program asks the server again, on a connection of its own, found as libxcb
// finds it, and reads the reason.

// Where the X server that DISPLAY names is there but refuses a client, sets SDL's error to
// say so, with the server's reason, and returns true. Everything, the name's lookup
// included, takes at most kXAnswerSeconds.
bool ExplainARefusingXServer();

constexpr int kXAnswerSeconds = 2;

// Whether answer, the bytes an X server sent to a connection setup before it closed the
// connection, went quiet or had sent all it announced, is a refusal; and its reason, as the
// failure line gives it: printable characters only, at most kReasonLength of them, and
// marked where it was cut.
bool ReadXRefusal(const std::string& answer, std::string* reason);

constexpr std::size_t kReasonLength = 200;
