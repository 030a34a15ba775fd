#pragma once

#include <functional>
#include <string>
#include <vector>

// A spy on the SDL calls our code makes: each call is recorded as one line, such as
// "SDL_RenderClear(0x5581c2a0) = 0", then forwarded to the real SDL. Linked into a test
// program it overrides SDL's exported symbols for that program; loaded with LD_PRELOAD
// and SDL_SPY_LOG=<file> it appends its lines to that file instead.
//
// Of a run of empty SDL_PollEvents only the first is recorded: a busy wait loop makes
// millions of them. A process that ends inside an SDL call, as one does when the failure
// line comes from deep inside SDL, gets a last line "exit in SDL_<call>".
namespace spy {

const std::vector<std::string>& Calls();
void Reset();
// The calls since the last Reset whose lines start with prefix.
std::vector<std::string> CallsTo(const std::string& prefix);
// Called with each line as it is recorded, while the caller's wrapper of that call is still
// running: a test can look at the caller's state as SDL left it. Empty: no one is called.
void Watch(std::function<void(const std::string& line)> watcher);
// printf, so that a test writes an expected line the way the spy writes it.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace spy
