#include "SessionBus.h"

#include <csignal>

#include "Compositor.h"

SessionBus::SessionBus(const std::string& folder) : address("unix:path=" + folder + "/bus")
{
    SpawnOptions options;
    options.out = Stream::Null;
    options.err = Stream::Null;
    options.ownGroup = true;
    daemon = Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address}, options);
    WaitUntilListening("dbus-daemon", daemon, folder + "/bus");
}

SessionBus::~SessionBus()
{
    daemon.Stop(SIGTERM);
}
