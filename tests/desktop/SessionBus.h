#pragma once

#include <string>

#include "CompositorProcess.h"

// A D-Bus session bus for one compositor alone (KWin and mutter want one), its socket in
// the compositor's runtime folder; stopped when this goes.
class SessionBus {
public:
    explicit SessionBus(const std::string& folder);

    // DBUS_SESSION_BUS_ADDRESS=..., for the compositor and for what talks to it.
    std::string Environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + address; }

private:
    std::string address;
    CompositorProcess daemon;
};
