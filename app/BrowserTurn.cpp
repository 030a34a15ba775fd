#include "app/BrowserTurn.h"

#include "sdl/PlatformConditions.h"

#if QUORVATH_WEB
#include <emscripten.h>
#endif

void GiveTheBrowserItsTurn()
{
#if QUORVATH_WEB
    // With Asyncify the wait loop stays as it is: its state is saved, the browser runs its
    // events and paints, and the loop goes on where it was.
    emscripten_sleep(0);
#endif
}
