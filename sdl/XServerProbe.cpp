#include "sdl/XServerProbe.h"

#include "sdl/PlatformConditions.h"

#if QUORVATH_X11_AND_WAYLAND
#include <SDL.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A server that takes longer than this to answer is not explained.
constexpr auto kAnswerTime = std::chrono::seconds(2);

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Non-blocking, so that a host that does not answer costs no more than the time allowed.
int ConnectTo(const sockaddr* address, socklen_t size, Clock::time_point deadline)
{
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, address, size) != 0) {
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

// The local server's socket, in the file system or, on Linux, in the abstract namespace.
int ConnectLocally(const std::string& number, Clock::time_point deadline)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const std::size_t start : {std::size_t{0}, std::size_t{1}}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path + start, sizeof address.sun_path - 1 - start);
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start +
                                                 path.size() + (start == 0 ? 1 : 0));
        const int fd = ConnectTo(reinterpret_cast<const sockaddr*>(&address), size, deadline);
        if (fd >= 0) {
            return fd;
        }
    }
    return -1;
}

int ConnectOverTcp(const std::string& host, const std::string& number, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(6000 + std::atoi(number.c_str()));
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = ConnectTo(at->ai_addr, at->ai_addrlen, deadline);
    }
    freeaddrinfo(found);
    return fd;
}

// DISPLAY is [host]:number[.screen]: no host, or unix, is the local server.
int Connect(const std::string& display, Clock::time_point deadline)
{
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
        return -1;
    }
    const std::string host = display.substr(0, colon);
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return host.empty() || host == "unix" ? ConnectLocally(number, deadline)
                                          : ConnectOverTcp(host, number, deadline);
}

// Reads until count bytes are there or the server closes the connection; false where the
// time is up first.
bool Receive(int fd, std::size_t count, Clock::time_point deadline, std::string* received)
{
    while (received->size() < count) {
        pollfd ready{fd, POLLIN, 0};
        char chunk[1024];
        if (poll(&ready, 1, MillisecondsLeft(deadline)) != 1) {
            return false;
        }
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return true;
        }
        received->append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

// The X protocol's connection setup, without credentials, in big-endian byte order: the
// server answers with 8 bytes, the first 0 for Failed, 1 for Success or 2 for Authenticate,
// the last two the words of text that follow. Failed gives its reason's length in the
// second byte. Returns whether the server refused, and why.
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
    if (answer.empty()) {
        // Closed at once, as ssh's forwarding does with a client that has no cookie.
        *reason = "no reason given";
        return true;
    }
    if (answer.size() < 8 || (answer[0] != 0 && answer[0] != 2)) {
        return false;
    }
    const auto byte = [&answer](std::size_t at) { return static_cast<unsigned char>(answer[at]); };
    const std::size_t words = std::size_t{byte(6)} << 8U | byte(7);
    Receive(fd, 8 + 4 * words, deadline, &answer);
    const std::size_t length = answer[0] == 0 ? byte(1) : 4 * words;
    *reason = answer.substr(8, length);
    // Xorg ends its reasons with a new line, and pads them with NULs.
    while (!reason->empty() && (reason->back() == '\n' || reason->back() == '\0')) {
        reason->pop_back();
    }
    if (reason->empty()) {
        *reason = "no reason given";
    }
    return true;
}

} // namespace

bool ExplainARefusingXServer()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return false;
    }
    const auto deadline = Clock::now() + kAnswerTime;
    const int fd = Connect(display, deadline);
    if (fd < 0) {
        return false;
    }
    std::string reason;
    const bool refused = Refused(fd, deadline, &reason);
    close(fd);
    if (refused) {
        SDL_SetError("The X server on %s refused the connection (%s)", display, reason.c_str());
    }
    return refused;
}

#endif
