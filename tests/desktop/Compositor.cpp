/*
 * Keeps the one table of compositors the Wayland tests run on, built at its first use; a row's
 * start function hands its caller a new compositor to own.
 */
#include "Compositor.h"

#include <ostream>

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
    };
    return kinds;
}
