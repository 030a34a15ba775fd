// What every platform shares; each platform's own is in sdl/platform/, chosen by the build.

#include "sdl/Platform.h"

#include <SDL.h>

bool TheUserNamedAVideoDriver()
{
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    return named != nullptr && *named != '\0';
}
