/*
 * Runs one process and holds its maker back until clients can connect to it. The constructor
 * spawns the command with its output in a log, ties that log to failure reports, then tries the
 * unix socket every 20 ms until a connection succeeds. AsSomeoneElseThanRoot is applied to a
 * command beforehand, by a caller whose program refuses root.
 */
#include "CompositorProcess.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

namespace {

constexpr int kLogLines = 20;
constexpr int kListenSeconds = 20;

// nobody, whom a compositor that refuses root runs as under root.
constexpr uid_t kNobody = 65534;

// Whether a unix socket at path takes connections: its file is there from bind() on, a
// moment before listen().
bool Listens(const std::string& path)
{
    // Zeroed because copy() adds no terminator: the last byte of sun_path is never written and
    // ends the string.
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

CompositorProcess::CompositorProcess(std::string who, const std::vector<std::string>& command,
                                     const std::vector<std::string>& env, const std::string& folder,
                                     const std::string& socket)
    : who(std::move(who))
{
    SpawnOptions options;
    options.env = env;
    std::string name = this->who;
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::string log = folder + "/" + name + ".log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    options.ownGroup = true;
    process = Spawn(command, options);
    // Made before the wait, so that a failure in the loop below shows the log too. The lambda
    // holds this, so the object must not move.
    evidence = std::make_unique<Evidence>(this->who + "'s log", [this, log] {
        const std::string ending =
            process.Running() ? "" : this->who + " " + process.Ending() + "\n";
        return ending + LastLines(log, kLogLines);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kListenSeconds);
    const std::string late = this->who + " did not listen on " + socket;
    while (!Listens(socket)) {
        if (!process.Running()) {
            Fail(this->who + " ended before it listened: " + process.Ending());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Fail(late);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

CompositorProcess::~CompositorProcess()
{
    // The evidence goes first: its callback reads process, and the SIGTERM below would otherwise
    // show as the process's ending.
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

void CompositorProcess::Kill()
{
    process.Stop(SIGKILL);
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
    // Under root {"sway", "--config", c} becomes setpriv --reuid=65534 --regid=65534
    // --clear-groups sway --config c. The chown comes first, since nobody could not hand itself
    // the folder.
    command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody),
                                     "--regid=" + std::to_string(kNobody), "--clear-groups"});
    return command;
}
