#pragma once

#include <string>
#include <vector>

#include "TempFolder.h"

// A Wine prefix for the test alone: a full copy of the one the build set up, since Wine
// writes a registry file in place when it has more than one link, so a prefix shared
// through hard links would take every test's changes. Stopped with its wineserver when
// the test ends.
class WinePrefix {
public:
    explicit WinePrefix(const std::string& original);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::string& Path() const { return path; }
    // WINEPREFIX, quiet Wine, a UTF-8 locale, in which Wine reads the command line, and no
    // winemenubuilder, which would copy the prefix's shortcuts into the user's own menus.
    std::vector<std::string> Environment() const;
    // Runs a Windows program under Wine in this prefix and waits until it and every program
    // it started have ended, with the registry saved; fails unless it exits with 0.
    void Run(const std::vector<std::string>& command) const;

private:
    TempFolder folder{"wine"};
    std::string path;
};
