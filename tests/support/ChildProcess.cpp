#include "ChildProcess.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_errorPipe = -1;

// Runs during exit(), after the code under test has printed its line.
void ReportSdlError()
{
    const char* error = SDL_GetError();
    if (write(g_errorPipe, error, std::strlen(error)) < 0) {
        _exit(99);
    }
}

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

} // namespace

ChildResult RunInChild(const std::function<void()>& body)
{
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        std::perror("pipe");
        std::abort();
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        g_errorPipe = err[1];
        std::atexit(ReportSdlError);
        body();
        std::exit(0);
    }
    close(out[1]);
    close(err[1]);
    ChildResult result;
    result.out = ReadAll(out[0]);
    result.sdlError = ReadAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
