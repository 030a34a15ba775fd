#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Starts an X server that picks a free display itself (-displayfd), listens on no TCP port
// and keeps running when its last client goes (-noreset): program (its name, then its own
// screen arguments), then those, then options. spawn starts the whole command; its child
// must keep fd, the write end of a pipe, open across exec. Returns the display's name
// (":N"), or empty when the server closed the pipe or seconds passed without a number.
std::string StartXServer(const std::vector<std::string>& program,
                         const std::vector<std::string>& options,
                         const std::function<void(const std::vector<std::string>&, int fd)>& spawn,
                         double seconds);

// Xvfb with one screen of 1024x768 at depth 24, its streams on /dev/null, in no process
// group of its own; *pid is its PID. Returns the display's name, or empty.
std::string StartXvfb(pid_t* pid, double seconds);
