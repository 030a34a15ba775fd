#pragma once

// Everything the end-to-end tests run on, one concern a header: child processes
// (Spawn.h), how the harness fails (Failure.h), the private X server and its captures
// (XServer.h), window managers (WindowManager.h) and compositors (Compositor.h, Weston.h,
// Sway.h, Kwin.h, Mutter.h, Cage.h, Waypipe.h; CompositorProcess.h and SessionBus.h for
// their processes), the program under test (Program.h) and the one wait for its picture
// (Picture.h), Wine prefixes (WinePrefix.h) and unpacked archives (Unpacked.h).

#include "Cage.h"
#include "ChildProcess.h"
#include "Compositor.h"
#include "CompositorProcess.h"
#include "Failure.h"
#include "Kwin.h"
#include "Mutter.h"
#include "Picture.h"
#include "Program.h"
#include "Spawn.h"
#include "Sway.h"
#include "TempFolder.h"
#include "Unpacked.h"
#include "Waypipe.h"
#include "Weston.h"
#include "WindowManager.h"
#include "WinePrefix.h"
#include "XServer.h"
