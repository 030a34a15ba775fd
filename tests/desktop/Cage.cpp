#include "Cage.h"

#include <string>

namespace {

// cage names its socket itself, the first free name: in a runtime folder of its own,
// wayland-0.
const std::string kSocket = "wayland-0";

} // namespace

Cage::Cage(const XServer& server) : NestedCompositor("cage", kWidth, kHeight, 1)
{
    const std::string folder = runtimeDir.Path();
    // cage's session lasts as long as the application it starts, which here only keeps it
    // open; the program joins it as a client of its own.
    running.emplace("cage", AsSomeoneElseThanRoot({"cage", "--", "sleep", "infinity"}, folder),
                    std::vector<std::string>{
                        "DISPLAY=" + server.Name(), "XDG_RUNTIME_DIR=" + folder, "HOME=" + folder,
                        "WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "WAYLAND_DISPLAY"},
                    folder, folder + "/" + kSocket);
}

Compositor Cage::Described() const
{
    return Describe("cage", kSocket);
}
