/*
 * Lists the nested compositors in one table, each entry pairing a name and output size with a
 * function that makes that compositor on a given X server, and holds the part they share. The base
 * keeps size, scale and runtime folder, and Describe later turns them into what a client needs to
 * join.
 */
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
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; no compositor is made until an entry's function is called.
    static const std::vector<CompositorKind> kinds = {
        {"Weston", kOutputWidth, kOutputHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Weston>(server, scale);
         }},
        {"Sway", Sway::kWidth, Sway::kHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Sway>(server, scale);
         }},
        {"Kwin", kOutputWidth, kOutputHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Kwin>(server, scale);
         }},
        {"Mutter", kOutputWidth, kOutputHeight,
         [](const XServer& server, int scale) -> std::unique_ptr<NestedCompositor> {
             return std::make_unique<Mutter>(server, scale);
         }},
        {"Cage", Cage::kWidth, Cage::kHeight,
         [](const XServer& server, int /*scale*/) -> std::unique_ptr<NestedCompositor> {
             // The scale asked for is dropped: Cage hands the base 1.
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

NestedCompositor::NestedCompositor(const std::string& what, int width, int height, int scale)
    : width(width), height(height), scale(scale), runtimeDir(what)
{}

void NestedCompositor::Kill()
{
    // Needs running to be filled first, as Cage's constructor does in its body.
    running->Kill();
}

Compositor NestedCompositor::Describe(const std::string& name, const std::string& socket) const
{
    Compositor compositor;
    compositor.name = name;
    // A bare socket name is looked up in XDG_RUNTIME_DIR, so the client needs both.
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + socket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    compositor.width = width;
    compositor.height = height;
    compositor.scale = scale;
    // 20 in from the right and bottom edges: 1004, 748 on Cage's 1024 by 768.
    compositor.parkX = width - 20;
    compositor.parkY = height - 20;
    return compositor;
}
