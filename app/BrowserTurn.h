#pragma once

// Gives the browser its turn between two passes of the wait loop. A browser tab runs one
// thread, so a loop that never hands it back would freeze the page for ever, picture and
// events alike; on the desktop there is no one to hand a turn to, and this does nothing.
void GiveTheBrowserItsTurn();
