/*
 * Runs dbus-daemon in the foreground; construction returns once its socket takes connections.
 */
#include "SessionBus.h"

// The address must stay declared before daemon, whose command line reads it.
SessionBus::SessionBus(const std::string& folder)
    : address("unix:path=" + folder + "/bus"),
      daemon("dbus-daemon", {"dbus-daemon", "--session", "--nofork", "--address=" + address}, {},
             folder, folder + "/bus")
{}
