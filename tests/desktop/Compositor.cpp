#include "Compositor.h"

#include <ostream>

#include "Cage.h"
#include "Kwin.h"
#include "Mutter.h"
#include "Sway.h"
#include "Waypipe.h"
#include "Weston.h"

void PrintTo(const CompositorKind& kind, std::ostream* os)
{
    *os << kind.name;
}

const std::vector<CompositorKind>& Compositors()
{
    static const std::vector<CompositorKind> kinds = {
        {"Weston", Weston::kWidth, Weston::kHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Weston>(server, scale);
         }},
        {"Sway", Sway::kWidth, Sway::kHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Sway>(server, scale);
         }},
        {"Kwin", Kwin::kWidth, Kwin::kHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Kwin>(server, scale);
         }},
        {"Mutter", Mutter::kWidth, Mutter::kHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Mutter>(server, scale);
         }},
        {"Cage", Cage::kWidth, Cage::kHeight,
         [](const XServer& server, int /*scale*/) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Cage>(server);
         },
         false},
        {"WaypipeToSway", Sway::kWidth, Sway::kHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Waypipe>(server, scale);
         }},
    };
    return kinds;
}

Compositor Describe(const std::string& name, const std::string& socket, const std::string& folder,
                    int width, int height, int scale)
{
    Compositor compositor;
    compositor.name = name;
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + folder};
    compositor.width = width;
    compositor.height = height;
    compositor.scale = scale;
    compositor.parkX = width - 20;
    compositor.parkY = height - 20;
    return compositor;
}
