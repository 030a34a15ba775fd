#include "XStart.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

std::string StartXServer(const std::vector<std::string>& program,
                         const std::vector<std::string>& options,
                         const std::function<void(const std::vector<std::string>&, int fd)>& spawn,
                         double seconds)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return "";
    }
    std::vector<std::string> command = program;
    command.insert(command.end(),
                   {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"});
    command.insert(command.end(), options.begin(), options.end());
    spawn(command, fds[1]);
    close(fds[1]);
    // The server writes the number once it accepts connections, the number and the new
    // line apart, then closes its end; a server that fails closes it unwritten.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) {
            number.clear();
            break;
        }
        char chunk[16];
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        number.append(chunk, std::size_t(got));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    return number.empty() ? "" : ":" + number;
}

std::string StartXvfb(pid_t* pid, double seconds)
{
    return StartXServer(
        {"Xvfb", "-screen", "0", "1024x768x24"}, {},
        [pid](const std::vector<std::string>& command, int fd) {
            *pid = fork();
            if (*pid != 0) {
                return;
            }
            // Quiet: the server's notes on missing fonts and keymaps matter to no caller, and
            // a shell that reads the caller's output must not wait for the server's end.
            const int null = open("/dev/null", O_RDWR);
            if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
                fcntl(fd, F_SETFD, 0) != 0) {
                _exit(127);
            }
            std::vector<char*> argv;
            argv.reserve(command.size() + 1);
            for (const std::string& argument : command) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        },
        seconds);
}
