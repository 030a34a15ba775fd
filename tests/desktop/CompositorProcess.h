#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Failure.h"
#include "Spawn.h"

// One process of a compositor's (the compositor, or a helper such as its bus), with what it
// starts in a process group of its own: its output and errors go to a log in its runtime
// folder, which every failure shows while it lives. Stopped with SIGTERM when this goes.
class CompositorProcess {
public:
    // Starts command with the test's environment changed by env (NAME=VALUE sets, a bare
    // NAME unsets), then waits until the unix socket at socket takes connections; fails at
    // once where the process ends first, and after 20 s.
    CompositorProcess(std::string who, const std::vector<std::string>& command,
                      const std::vector<std::string>& env, const std::string& folder,
                      const std::string& socket);
    ~CompositorProcess();
    CompositorProcess(const CompositorProcess&) = delete;
    CompositorProcess& operator=(const CompositorProcess&) = delete;

    // It dies at once, as in a crash, with whatever it started.
    void Kill();

private:
    std::string who;
    Process process;
    std::unique_ptr<Evidence> evidence;
};

// The command as it runs for a compositor that refuses root (sway, cage): under root, as
// nobody, with folder (its runtime folder) made nobody's; as it is for anyone else.
std::vector<std::string> AsSomeoneElseThanRoot(std::vector<std::string> command,
                                               const std::string& folder);
