#pragma once

#include <string>

#include "Spawn.h"

// A D-Bus session bus for one compositor alone (KWin and mutter want one), its socket in
// the given folder; stopped when this goes.
class SessionBus {
public:
    explicit SessionBus(const std::string& folder);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // DBUS_SESSION_BUS_ADDRESS=..., for the compositor and for what talks to it.
    std::string Environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + address; }

private:
    std::string address;
    Process daemon;
};
