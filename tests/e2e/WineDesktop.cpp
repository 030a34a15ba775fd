#include "WineDesktop.h"

void WineDesktop::StartWine()
{
    prefix = std::make_unique<WinePrefix>(QUORVATH_WINE_PREFIX);
}

Launch WineDesktop::WineLaunch(const std::string& exe, std::vector<std::string> args) const
{
    Launch launch;
    launch.wrapper = {QUORVATH_WINE};
    launch.program = exe;
    launch.args = std::move(args);
    launch.env = prefix->Environment();
    return launch;
}

XWindow WineDesktop::WaitForPicture(Program& program, double seconds, int width, int height)
{
    // Wine replaces the X windows behind a new window while it sets the window up, so one
    // just listed may be gone already: the wait looks again.
    return ::WaitForPicture(server, program, Where::OnlyWindow, {width, height}, seconds).window;
}
