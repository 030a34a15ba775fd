/*
 * Binds a socket in the test's process, then forks a child that inherits it and answers clients
 * one at a time from the script. The constructor binds, listens and forks in that order, and the
 * destructor ends the child before it gives up the socket and its file. Setup errors go to Fail.
 */
#include "FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <thread>

#include "Failure.h"

namespace {

int Bound(const std::string& where, int* port)
{
    // The port stays 0 in the zeroed address, so the kernel picks a free one and getsockname reads
    // it back.
    if (where == "127.0.0.1" || where == "::1") {
        const bool six = where == "::1";
        sockaddr_storage storage{};
        auto* address = reinterpret_cast<sockaddr*>(&storage);
        socklen_t size = six ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        address->sa_family = six ? AF_INET6 : AF_INET;
        if (six) {
            reinterpret_cast<sockaddr_in6*>(address)->sin6_addr = in6addr_loopback;
        } else {
            reinterpret_cast<sockaddr_in*>(address)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, address, size) != 0 || getsockname(fd, address, &size) != 0) {
            Fail("no socket on " + where);
        }
        *port = ntohs(six ? reinterpret_cast<sockaddr_in6*>(address)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(address)->sin_port);
        return fd;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool abstract = !where.empty() && where[0] == '@';
    const std::string name = abstract ? where.substr(1) : where;
    const std::size_t start = abstract ? 1 : 0;
    name.copy(address.sun_path + start, sizeof address.sun_path - 1 - start);
    // The extra 1 is a path's closing NUL or an abstract name's leading one. Abstract names count
    // every byte given: "@abc" binds four, where the full struct size would add zeros to the name.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        Fail("no socket at " + where);
    }
    return fd;
}

[[noreturn]] void Serve(int listener, const FakeServer::Script& script)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        std::string request(script.requestBytes, '\0');
        if (client < 0 ||
            (script.requestBytes > 0 && recv(client, request.data(), request.size(), MSG_WAITALL) !=
                                            static_cast<ssize_t>(request.size()))) {
            _exit(1);
        }
        for (std::size_t part = 0; part < script.parts.size(); ++part) {
            if (part > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Without MSG_NOSIGNAL, a client that hung up early would end the child by SIGPIPE.
            send(client, script.parts[part].data(), script.parts[part].size(), MSG_NOSIGNAL);
        }
        if (script.then == FakeServer::Then::KeepOpen) {
            // Holds this connection open; later clients get no answer meanwhile.
            pause();
        }
        close(client);
    }
}

} // namespace

FakeServer::FakeServer(const std::string& where, const Script& script)
{
    listener = Bound(where, &port);
    if (!where.empty() && where[0] == '/') {
        file = where;
    }
    if (!script.listening) {
        return;
    }
    if (listen(listener, 8) != 0) {
        Fail("no listening on " + where);
    }
    // Listening already, so a client that connects before the child runs waits in the backlog.
    pid = fork();
    if (pid < 0) {
        Fail("no child for the server on " + where);
    }
    if (pid == 0) {
        Serve(listener, script);
    }
}

FakeServer::~FakeServer()
{
    // pid is still -1 without a child, and kill(-1) would signal every process it may.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(listener);
    // A socket file outlives its socket and would make the next bind there fail; abstract names
    // leave none.
    if (!file.empty()) {
        unlink(file.c_str());
    }
}
