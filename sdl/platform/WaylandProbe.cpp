#include "sdl/platform/WaylandProbe.h"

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
std::uint32_t Word(const std::string& bytes, std::size_t word)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 4 * word, sizeof value);
    return value;
}

// libwayland reads into a buffer of this many bytes: a message that does not fit there ends
// the connection once the buffer is full.
constexpr std::size_t kBufferBytes = 4096;

// Whether a wl_registry.global event (name, interface, version) is whole, as libwayland
// checks it, and the interface as its listener compares it, up to the first NUL.
bool ReadGlobal(const std::string& message, std::size_t words, std::string* interface)
{
    if (words < 4) {
        return false;
    }
    const std::uint32_t length = Word(message, 3);
    const std::size_t lengthInWords = (std::size_t{length} + 3) / 4;
    // The version follows the string.
    if (length == 0 || words - 4 < lengthInWords || words - 4 - lengthInWords < 1 ||
        message[16 + length - 1] != '\0') {
        return false;
    }
    *interface = message.c_str() + 16;
    return true;
}

// One whole event to an object of the probe's, of size bytes: Broken where libwayland ends
// the connection, the verdict at the callback's done, else Incomplete, to read on.
WaylandAnswer ReadEvent(const std::string& message, std::size_t size, bool* seat)
{
    const std::uint32_t object = Word(message, 0);
    const std::uint32_t opcode = Word(message, 1) & 0xFFFFU;
    // libwayland reads the arguments from whole words only.
    const std::size_t words = size / 4;
    if (object == kCallback) {
        // wl_callback.done(data).
        if (opcode != 0 || words < 3) {
            return WaylandAnswer::Broken;
        }
        return *seat ? WaylandAnswer::Seat : WaylandAnswer::NoSeat;
    }
    if (object == kRegistry) {
        // wl_registry.global(name, interface, version), global_remove(name).
        std::string interface;
        if (opcode > 1 || (opcode == 0 && !ReadGlobal(message, words, &interface)) ||
            (opcode == 1 && words < 3)) {
            return WaylandAnswer::Broken;
        }
        *seat = *seat || interface == "wl_seat";
        return WaylandAnswer::Incomplete;
    }
    // wl_display.error ends the connection; delete_id(id) does not.
    return opcode != 1 || words < 3 ? WaylandAnswer::Broken : WaylandAnswer::Incomplete;
}

// What the wait for the compositor's next bytes ended with.
enum class Received { Bytes, End, TimeUp };

Received Receive(int fd, Clock::time_point deadline, std::string* received)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count()) + 1) == 0) {
        return Received::TimeUp;
    }
    char chunk[kBufferBytes];
    const ssize_t count = recv(fd, chunk, sizeof chunk, 0);
    if (count <= 0) {
        return Received::End;
    }
    received->append(chunk, static_cast<std::size_t>(count));
    return Received::Bytes;
}

// The registry lists the globals; the callback is done once the compositor has handled the
// requests before it, so by then every global has been listed.
WaylandOffer Ask(int fd)
{
    // Each request's second word: its size (12 bytes) above its opcode on wl_display.
    const std::uint32_t getRegistry = 12U << 16U | 1U;
    const std::uint32_t sync = 12U << 16U; // opcode 0
    const std::uint32_t requests[] = {kDisplay, getRegistry, kRegistry, kDisplay, sync, kCallback};
    if (send(fd, requests, sizeof requests, MSG_NOSIGNAL) != sizeof requests) {
        return WaylandOffer::Nothing;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(kWaylandAnswerSeconds);
    std::string pending;
    bool seat = false;
    for (;;) {
        const Received received = Receive(fd, deadline, &pending);
        if (received != Received::Bytes) {
            // One that closed the connection is one that libwayland has lost too.
            return received == Received::TimeUp ? WaylandOffer::NoAnswer : WaylandOffer::Nothing;
        }
        switch (ReadWaylandAnswer(&pending, &seat)) {
        case WaylandAnswer::Incomplete:
            break;
        case WaylandAnswer::Broken:
            return WaylandOffer::Nothing;
        case WaylandAnswer::NoSeat:
            return WaylandOffer::NoSeat;
        case WaylandAnswer::Seat:
            return WaylandOffer::Seat;
        }
    }
}

} // namespace

WaylandAnswer ReadWaylandAnswer(std::string* pending, bool* seat)
{
    while (pending->size() >= 8) {
        const std::uint32_t object = Word(*pending, 0);
        const std::size_t size = Word(*pending, 1) >> 16U;
        // A message to an object the client does not know is skipped by its size, even a
        // size below the header's; one of size 0, like one larger than the buffer, is never
        // read, and the connection ends once the buffer is full.
        const bool known = object == kDisplay || object == kRegistry || object == kCallback;
        if (size > kBufferBytes || (!known && size == 0)) {
            return pending->size() >= kBufferBytes ? WaylandAnswer::Broken
                                                   : WaylandAnswer::Incomplete;
        }
        if (pending->size() < size) {
            return WaylandAnswer::Incomplete;
        }
        const WaylandAnswer answer =
            known ? ReadEvent(*pending, size, seat) : WaylandAnswer::Incomplete;
        if (answer != WaylandAnswer::Incomplete) {
            return answer;
        }
        pending->erase(0, size);
    }
    return WaylandAnswer::Incomplete;
}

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
