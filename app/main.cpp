#include <SDL.h>

#include "app/Program.h"
#include "display/CScreen.h"

// SDL.h renames main to SDL_main where the platform needs SDL's own entry point.
int main(int /*argc*/, char* /*argv*/[])
{
    ShowPicture();
    WaitForClose();
    g_screen.Close();
    return 0;
}
