#pragma once

#include <string>
#include <vector>

// Under the sanitizers: the options the test programs run with, as NAME=VALUE entries to
// hand to the programs they start. Empty in a build without sanitizers.
// On Wayland the leak checker also passes over what SDL's wayland driver and libdecor leave.
std::vector<std::string> SanitizerEnvironment(bool onWayland = false);

// How much longer than its own work a program of this build may take to exit: under the
// sanitizers, LeakSanitizer checks the whole heap then. 0 in a build without sanitizers.
double SanitizerExitSeconds();
