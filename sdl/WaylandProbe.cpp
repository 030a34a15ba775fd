#include "sdl/WaylandProbe.h"

#include "sdl/PlatformConditions.h"

#if QUORVATH_X11_AND_WAYLAND
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A compositor that takes longer than this to list its globals is left to SDL's own search.
constexpr auto kAnswerTime = std::chrono::seconds(2);

// The objects of the conversation: the display, which every client has, and the two that
// the program's requests create.
constexpr std::uint32_t kDisplay = 1;
constexpr std::uint32_t kRegistry = 2;
constexpr std::uint32_t kCallback = 3;

// -1 where no compositor takes the connection at once.
int Connect()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return -1;
    }
    std::string path = name;
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') {
            return -1;
        }
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    // Non-blocking: a compositor too busy to take the connection at once counts as absent.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The Wayland wire protocol: each message is the object's id, then one word holding the
// message's size in bytes (header included) in its high half and the opcode in its low
// half, then the arguments, all in the host's byte order. A string is its length, NUL
// included, then its bytes, padded to a whole word.
std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

// The interface of a wl_registry.global event, whose arguments are the global's name, its
// interface and its version.
std::string Interface(const std::string& message, std::uint32_t size)
{
    constexpr std::uint32_t kText = 16;
    if (size < kText) {
        return {};
    }
    const std::uint32_t length = Word(message, kText - 4);
    if (length == 0 || length > size - kText) {
        return {};
    }
    return message.substr(kText, length - 1);
}

// Waits until bytes come, or the time is up; false when none will come.
bool Receive(int fd, Clock::time_point deadline, std::string* received)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        return false;
    }
    char chunk[4096];
    const ssize_t count = recv(fd, chunk, sizeof chunk, 0);
    if (count <= 0) {
        return false;
    }
    received->append(chunk, static_cast<std::size_t>(count));
    return true;
}

// The registry lists the globals; the callback is done once the compositor has handled the
// requests before it, so by then every global has been listed.
WaylandOffer Ask(int fd)
{
    const std::uint32_t getRegistry = 12U << 16U | 1U;
    const std::uint32_t sync = 12U << 16U | 0U;
    const std::uint32_t requests[] = {kDisplay, getRegistry, kRegistry, kDisplay, sync, kCallback};
    if (send(fd, requests, sizeof requests, MSG_NOSIGNAL) != sizeof requests) {
        return WaylandOffer::Nothing;
    }
    const auto deadline = Clock::now() + kAnswerTime;
    std::string received;
    bool seat = false;
    while (Receive(fd, deadline, &received)) {
        while (received.size() >= 8) {
            const std::uint32_t object = Word(received, 0);
            const std::uint32_t size = Word(received, 4) >> 16U;
            // wl_callback.done and wl_registry.global are both their interface's event 0.
            const bool eventZero = (Word(received, 4) & 0xFFFFU) == 0;
            if (size < 8 || size % 4 != 0) {
                return WaylandOffer::Nothing;
            }
            if (received.size() < size) {
                break;
            }
            if (object == kCallback && eventZero) {
                return seat ? WaylandOffer::Seat : WaylandOffer::NoSeat;
            }
            seat = seat ||
                   (object == kRegistry && eventZero && Interface(received, size) == "wl_seat");
            received.erase(0, size);
        }
    }
    return WaylandOffer::Nothing;
}

} // namespace

WaylandOffer AskTheWaylandCompositor()
{
    const int fd = Connect();
    if (fd < 0) {
        return WaylandOffer::Nothing;
    }
    const WaylandOffer offer = Ask(fd);
    close(fd);
    return offer;
}

bool EglLoads()
{
    // Checked as SDL checks it, by one of its functions.
    const char* named = std::getenv("SDL_VIDEO_EGL_DRIVER");
    void* egl = dlopen(named != nullptr ? named : "libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    const bool loads = egl != nullptr && dlsym(egl, "eglChooseConfig") != nullptr;
    if (egl != nullptr) {
        dlclose(egl);
    }
    return loads;
}

#endif
