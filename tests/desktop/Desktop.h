#pragma once

// Everything the end-to-end tests run on, one concern a header: child processes
// (Spawn.h), the private X server and its captures (XServer.h), window managers
// (WindowManager.h) and compositors (Weston.h), the program under test (Program.h), Wine
// prefixes (WinePrefix.h) and unpacked archives (Unpacked.h).

#include "ChildProcess.h"
#include "Failure.h"
#include "Program.h"
#include "Spawn.h"
#include "Unpacked.h"
#include "Weston.h"
#include "WindowManager.h"
#include "WinePrefix.h"
#include "XServer.h"
