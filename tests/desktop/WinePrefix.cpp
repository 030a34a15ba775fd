#include "WinePrefix.h"

#include <csignal>

#include "Spawn.h"

namespace {

// wineserver -k ends a prefix's programs in well under a second.
constexpr double kStopSeconds = 30;

} // namespace

WinePrefix::WinePrefix(const std::string& original)
{
    path = folder.Path() + "/prefix";
    RunCommand({"cp", "-a", original, path});
}

WinePrefix::~WinePrefix()
{
    SpawnOptions options;
    options.env = {"WINEPREFIX=" + path};
    options.dieWithParent = false;
    Process wineserver = Spawn({"wineserver", "-k"}, options);
    if (!wineserver.WaitForEnd(kStopSeconds)) {
        wineserver.Stop(SIGKILL);
    }
}

std::vector<std::string> WinePrefix::Environment() const
{
    return {"WINEPREFIX=" + path, "WINEDEBUG=-all", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
            "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
}

void WinePrefix::Run(const std::vector<std::string>& command) const
{
    std::vector<std::string> underWine = Environment();
    underWine.insert(underWine.begin(), "env");
    std::vector<std::string> wait = underWine;
    underWine.emplace_back("wine");
    underWine.insert(underWine.end(), command.begin(), command.end());
    RunCommand(underWine);
    // The wineserver ends once the last program has, and saves the registry then.
    wait.emplace_back("wineserver");
    wait.emplace_back("-w");
    RunCommand(wait);
}
