// libFuzzer target: any bytes as a compositor's answer to the probe's requests. The probe's
// reading must agree with libwayland-client's own on the same bytes, sent on a socket pair
// and then ended: where the probe sees the sync's callback done, libwayland's round trip
// ends there too, with the same verdict on the seat; where the probe sees a connection
// libwayland ends, or runs out of bytes, libwayland's round trip fails. Any difference
// aborts.
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdl/platform/WaylandProbe.h"

namespace {

// What libwayland made of the bytes: -1 where its round trip failed, else whether a
// wl_seat was listed.
struct Seen {
    bool seat = false;
};

void Global(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
            std::uint32_t /*version*/)
{
    auto* seen = static_cast<Seen*>(data);
    seen->seat = seen->seat || std::strcmp(interface, "wl_seat") == 0;
}

void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener kListener = {Global, GlobalRemove};

void Quiet(const char* /*format*/, va_list /*arguments*/) {}

int Libwayland(const std::string& bytes)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        std::abort();
    }
    // The answer fits the socket's buffer, so it can be written before the client reads.
    if (!bytes.empty() &&
        write(pair[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    // The compositor says nothing more, yet takes the client's requests.
    shutdown(pair[1], SHUT_WR);
    wl_display* display = wl_display_connect_to_fd(pair[0]);
    if (display == nullptr) {
        std::abort();
    }
    Seen seen;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &seen);
    const int result = wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    close(pair[1]);
    return result < 0 ? -1 : (seen.seat ? 1 : 0);
}

[[noreturn]] void Fail(const char* what, int probe, int library)
{
    std::fprintf(stderr, "%s: the probe says %d, libwayland %d\n", what, probe, library);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    wl_log_set_handler_client(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // More than a socket's buffer would block the write; the probe reads any length alike.
    if (size > 65536) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string pending = bytes;
    bool seat = false;
    const WaylandAnswer answer = ReadWaylandAnswer(&pending, &seat);
    if (answer == WaylandAnswer::Seat || answer == WaylandAnswer::NoSeat) {
        // libwayland reads on past the end of the callback's event, in the same read; the
        // round trip is given the bytes up to that end.
        std::uint32_t header = 0;
        std::memcpy(&header, pending.data() + 4, sizeof header);
        const std::size_t end = bytes.size() - pending.size() + (header >> 16U);
        const int library = Libwayland(bytes.substr(0, end));
        const int probe = answer == WaylandAnswer::Seat ? 1 : 0;
        if (library != probe) {
            Fail("the verdicts differ", probe, library);
        }
        return 0;
    }
    const int library = Libwayland(bytes);
    if (library != -1) {
        Fail("libwayland's round trip ended where the probe saw none", -1, library);
    }
    return 0;
}
