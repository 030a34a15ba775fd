#include "Compositor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "Cage.h"
#include "Kwin.h"
#include "Mutter.h"
#include "Sway.h"
#include "Waypipe.h"
#include "Weston.h"

namespace {

constexpr int kLogLines = 20;

// nobody, whom a compositor that refuses root runs as under root.
constexpr uid_t kNobody = 65534;

// Whether a unix socket at path takes connections: its file is there from bind() on, a
// moment before listen().
bool Listens(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool listens =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return listens;
}

} // namespace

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

std::unique_ptr<Evidence> LogEvidence(const std::string& who, Process& process,
                                      const std::string& log)
{
    return std::make_unique<Evidence>(who + "'s log", [who, &process, log] {
        const std::string ending = process.Running() ? "" : who + " " + process.Ending() + "\n";
        return ending + LastLines(log, kLogLines);
    });
}

void WaitUntilListening(const std::string& who, Process& process, const std::string& path,
                        double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const std::string late = who + " did not listen on " + path;
    while (!Listens(path)) {
        if (!process.Running()) {
            Fail(who + " ended before it listened: " + process.Ending());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Fail(late);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> AsSomeoneElseThanRoot(std::vector<std::string> command,
                                               const std::string& folder)
{
    if (getuid() != 0) {
        return command;
    }
    if (chown(folder.c_str(), kNobody, kNobody) != 0) {
        Fail("no runtime folder of nobody's for " + command[0]);
    }
    command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody),
                                     "--regid=" + std::to_string(kNobody), "--clear-groups"});
    return command;
}
