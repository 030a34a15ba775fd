/*
 * Keeps the name of the current SDL call and turns a failure into a printed line and an exit. The
 * Say functions only store their text as SDL's error; FailIn reads it from there, so they have to
 * run before it, with no other SDL error set in between.
 */
#include "sdl/Failure.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* g_calling = "CSDL::Init";
// Read by the start's alarm, which may come at any moment of the way out.
volatile std::sig_atomic_t g_failing = 0;
void (*g_alsoShow)(const char* line) = nullptr;

} // namespace

// Keeps the pointer, not a copy, so name has to outlive the call; CSDL passes string literals.
void BeginCall(const char* name)
{
    g_calling = name;
}

const char* CallUnderWay()
{
    return g_calling;
}

void FailIn(const char* where)
{
    // Set before any output, so that an alarm during the printing or the exit already sees it.
    g_failing = 1;
    // SDL's messages are at most 1 KB long.
    char line[1280];
    // 1280 bytes leave 256 beyond SDL's text for the fixed words and where.
    FormatFailureLine(line, sizeof line, where, SDL_GetError());
    std::printf("%s\n", line);
    if (g_alsoShow != nullptr) {
        g_alsoShow(line);
    }
    // exit, not _exit: it flushes stdout, which may be a pipe or a file.
    std::exit(1);
}

bool Failing()
{
    return g_failing != 0;
}

void AlsoShowFailuresThrough(void (*show)(const char* line))
{
    g_alsoShow = show;
}

void FormatFailureLine(char* line, std::size_t size, const char* where, const char* text)
{
    std::snprintf(line, size, "Error in %s : %s", where, text);
    for (char* at = line; *at != '\0'; ++at) {
        // Unsigned, because a UTF-8 byte such as 0xC3 would be negative in a signed char and pass
        // for a control byte.
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7F) {
            *at = '?';
        }
    }
}

bool FoundNoDisplay(bool started)
{
    if (started) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && SDL_strcmp(driver, "offscreen") == 0;
    }
    const char* tried = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (tried == nullptr) {
        return false;
    }
    char unavailable[256];
    SDL_snprintf(unavailable, sizeof unavailable, "%s not available", tried);
    // Compares whole texts: with "wayland,x11" tried, only "wayland,x11 not available" matches,
    // and another failure keeps SDL's own words.
    return SDL_strcmp(SDL_GetError(), unavailable) == 0;
}

void SayNoVideoDevice()
{
    SDL_SetError("No available video device");
}

void SayNoWaylandCompositorAnswers(const char* name, int error)
{
    // SDL_SetError formats the text at once, so strerror's shared buffer is needed no longer than
    // this call.
    SDL_SetError("No Wayland compositor answers on %s (%s)", name, std::strerror(error));
}

void SayTheWaylandCompositorWasLost(int error)
{
    SDL_SetError("Lost the connection to the Wayland compositor (%s)", std::strerror(error));
}

void SayTheWaylandCompositorOffersNoSeat(const char* name)
{
    SDL_SetError("The Wayland compositor on %s offers no seat (no keyboard, pointer or touch)",
                 name);
}

void SayTheWaylandCompositorDidNotAnswer(const char* name, int seconds)
{
    SDL_SetError("The Wayland compositor on %s did not answer within %d s", name, seconds);
}

void SayTheXServerRefused(const char* display, const char* reason)
{
    SDL_SetError("The X server on %s refused the connection (%s)", display, reason);
}
