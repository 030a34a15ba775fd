#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A display server of the test's own, in a child process, on a socket the test names: to
// each client, once it has read the client's first bytes, it sends the parts of its answer,
// each a moment after the last, and then closes the connection or keeps it open in silence.
// Without parts or a close it never answers. Not listening, it is a socket no one answers on.
class FakeServer {
public:
    enum class Then { Close, KeepOpen };

    struct Script {
        std::size_t requestBytes = 0;
        std::vector<std::string> parts;
        Then then = Then::Close;
        bool listening = true;
    };

    // Where the socket is: a file (a path), Linux's abstract namespace ("@" and the name),
    // or TCP on loopback ("127.0.0.1" or "::1", on a port of the kernel's choice).
    FakeServer(const std::string& where, const Script& script);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // The TCP port, for a server on loopback.
    int Port() const { return port; }

private:
    int listener = -1;
    int port = 0;
    pid_t pid = -1;
    std::string file;
};
