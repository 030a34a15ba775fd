#include "app/BrowserTurn.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// With Asyncify the wait loop stays as it is: its state is saved, the browser runs its
// events and paints, and the loop goes on where it was.
void GiveTheBrowserItsTurn()
{
    emscripten_sleep(0);
}
#else
void GiveTheBrowserItsTurn() {}
#endif
