#include "sdl/platform/XServerProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "sdl/Failure.h"

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Non-blocking, so that a host that does not answer costs no more than the time allowed.
int ConnectOverTcpTo(const addrinfo& address, Clock::time_point deadline)
{
    const int fd =
        socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        pollfd ready{fd, POLLOUT, 0};
        int error = errno;
        socklen_t length = sizeof error;
        if (error != EINPROGRESS || poll(&ready, 1, MillisecondsLeft(deadline)) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

// A local socket, in the abstract namespace (start 1) or the file system (start 0). It
// waits for a server too busy to take the connection at once, as libxcb does, but no longer
// than the time allowed. errno says why it failed.
int ConnectLocally(const std::string& path, std::size_t start, Clock::time_point deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (start + path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    path.copy(address.sun_path + start, path.size());
    // The file's name ends with its NUL; the abstract name is its bytes alone.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int milliseconds = MillisecondsLeft(deadline);
    const timeval wait{milliseconds / 1000, static_cast<suseconds_t>(milliseconds % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// getaddrinfo has no deadline and cannot be stopped: it runs on a thread of its own, left
// to finish alone when the time is up, and the last of the two to let the result go frees it.
struct Lookup {
    Lookup() = default;
    ~Lookup()
    {
        if (found != nullptr) {
            freeaddrinfo(found);
        }
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    addrinfo* found = nullptr;
};

std::shared_ptr<Lookup> LookUp(const std::string& host, const std::string& port,
                               const addrinfo& hints, Clock::time_point deadline)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, port, hints] {
            addrinfo* found = nullptr;
            if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
                found = nullptr;
            }
            const std::lock_guard<std::mutex> hold(lookup->mutex);
            lookup->found = found;
            lookup->finished = true;
            lookup->done.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_lock<std::mutex> hold(lookup->mutex);
    if (!lookup->done.wait_until(hold, deadline, [&lookup] { return lookup->finished; })) {
        return nullptr;
    }
    return lookup;
}

// libxcb's TCP: a protocol other than tcp, inet or inet6 has none, no host is localhost, and
// a host in brackets is an IPv6 address.
int ConnectOverTcp(std::string host, const char* protocol, unsigned short port,
                   Clock::time_point deadline)
{
    if (protocol != nullptr && std::strcmp(protocol, "tcp") != 0 &&
        std::strcmp(protocol, "inet") != 0 && std::strcmp(protocol, "inet6") != 0) {
        return -1;
    }
    if (host.empty()) {
        host = "localhost";
    }
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        hints.ai_flags |= AI_NUMERICHOST;
        hints.ai_family = AF_INET6;
    }
    const auto lookup = LookUp(host, std::to_string(port), hints, deadline);
    int fd = -1;
    for (const addrinfo* at = lookup != nullptr ? lookup->found : nullptr; at != nullptr && fd < 0;
         at = at->ai_next) {
        fd = ConnectOverTcpTo(*at, deadline);
    }
    return fd;
}

// DISPLAY as libxcb 1.15 reads and opens it: [protocol/][host]:number[.screen]. No host, or
// unix, is the local server: its abstract socket first, then its file, then TCP on
// localhost where no protocol was named.
int Connect(const std::string& display, Clock::time_point deadline)
{
    const std::size_t slash = display.rfind('/');
    const bool named = slash != std::string::npos;
    const std::string protocolName = named ? display.substr(0, slash) : "";
    const char* protocol = named ? protocolName.c_str() : nullptr;
    const std::string name = named ? display.substr(slash + 1) : display;
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) {
        return -1;
    }
    const char* digits = name.c_str() + colon + 1;
    char* dot = nullptr;
    const unsigned long number = std::strtoul(digits, &dot, 10);
    if (dot == digits || (*dot != '\0' && *dot != '.')) {
        return -1;
    }
    if (*dot == '.') {
        char* end = nullptr;
        std::strtoul(dot + 1, &end, 10);
        if (end == dot + 1 || *end != '\0') {
            return -1;
        }
    }
    const std::string host = name.substr(0, colon);
    const auto port = static_cast<unsigned short>(6000 + static_cast<int>(number));
    if ((protocol == nullptr || protocolName != "unix") && !host.empty() && host != "unix") {
        return ConnectOverTcp(host, protocol, port, deadline);
    }
    if (protocol != nullptr && protocolName != "unix") {
        return -1;
    }
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(static_cast<int>(number));
    int fd = ConnectLocally(path, 1, deadline);
    if (fd >= 0 || (errno != ENOENT && errno != ECONNREFUSED)) {
        return fd;
    }
    fd = ConnectLocally(path, 0, deadline);
    if (fd < 0 && protocol == nullptr && host.empty()) {
        fd = ConnectOverTcp(host, protocol, port, deadline);
    }
    return fd;
}

// Reads until count bytes are there, the server closes the connection or the time is up;
// false where the time was up before any byte came.
bool Receive(int fd, std::size_t count, Clock::time_point deadline, std::string* received)
{
    while (received->size() < count) {
        pollfd ready{fd, POLLIN, 0};
        char chunk[1024];
        if (poll(&ready, 1, MillisecondsLeft(deadline)) != 1) {
            return !received->empty();
        }
        const ssize_t got = recv(fd, chunk, std::min(sizeof chunk, count - received->size()), 0);
        if (got <= 0) {
            return true;
        }
        received->append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

std::size_t Byte(const std::string& answer, std::size_t at)
{
    return static_cast<unsigned char>(answer[at]);
}

// The X protocol's connection setup, without credentials, in big-endian byte order: the
// server answers with 8 bytes, the first 0 for Failed, 1 for Success or 2 for Authenticate,
// the last two the number of words that follow. Returns whether the server refused, and why.
bool Refused(int fd, Clock::time_point deadline, std::string* reason)
{
    const unsigned char setup[12] = {'B', 0, 0, 11};
    if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) != sizeof setup) {
        return false;
    }
    std::string answer;
    // Silence until the time is up is no refusal: the line stays SDL's.
    if (!Receive(fd, 8, deadline, &answer)) {
        return false;
    }
    if (answer.size() == 8) {
        // More than the line can show is not read.
        const std::size_t words = Byte(answer, 6) << 8U | Byte(answer, 7);
        Receive(fd, 8 + std::min(4 * words, kReasonLength + 4), deadline, &answer);
    }
    return ReadXRefusal(answer, reason);
}

} // namespace

bool ReadXRefusal(const std::string& answer, std::string* reason)
{
    if (answer.empty()) {
        // Closed at once, as ssh's forwarding does with a client that has no cookie.
        *reason = "no reason given";
        return true;
    }
    if (answer.size() < 8 || (answer[0] != 0 && answer[0] != 2)) {
        return false;
    }
    const std::size_t words = Byte(answer, 6) << 8U | Byte(answer, 7);
    // Failed gives the reason's length in its second byte; the words may hold more.
    const std::size_t stated = answer[0] == 0 ? Byte(answer, 1) : 4 * words;
    std::string text = answer.substr(8, std::min(stated, 4 * words));
    bool cut = text.size() < stated;
    // Xorg ends its reasons with a new line, and pads them with NULs.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) {
        text.pop_back();
    }
    if (text.size() > kReasonLength) {
        text.resize(kReasonLength);
        cut = true;
    }
    for (char& c : text) {
        if (c < ' ' || c > '~') {
            c = '?';
        }
    }
    *reason = text.empty() && !cut ? "no reason given" : text;
    if (cut) {
        *reason += "... (cut)";
    }
    return true;
}

bool ExplainARefusingXServer()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(kXAnswerSeconds);
    const int fd = Connect(display, deadline);
    if (fd < 0) {
        return false;
    }
    std::string reason;
    const bool refused = Refused(fd, deadline, &reason);
    close(fd);
    if (refused) {
        SayTheXServerRefused(display, reason.c_str());
    }
    return refused;
}
