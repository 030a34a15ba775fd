#include "sdl/Platform.h"

void PrepareSdl() {}
