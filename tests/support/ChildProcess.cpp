#include "ChildProcess.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Failure.h"
#include "Spawn.h"

namespace {

// Far more than any body takes: one that hangs ends with exit code -1.
constexpr double kChildSeconds = 60;

int g_errorPipe = -1;

// Runs during exit(), after the code under test has printed its line.
void ReportSdlError()
{
    const char* error = SDL_GetError();
    if (write(g_errorPipe, error, std::strlen(error)) < 0) {
        _exit(99);
    }
}

} // namespace

ChildResult RunInChild(const std::function<void()>& body)
{
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
    SpawnOptions options;
    options.out = Stream::Piped;
    options.dieWithParent = false;
    Process child = Spawn(
        [&] {
            close(err[0]);
            g_errorPipe = err[1];
            std::atexit(ReportSdlError);
            body();
        },
        options);
    close(err[1]);
    ChildResult result;
    child.Read(kChildSeconds, &result.out);
    // The error text comes at the exit, once stdout has closed.
    ReadAll(&err[0], kChildSeconds, &result.sdlError);
    if (err[0] >= 0) {
        close(err[0]);
    }
    if (!child.WaitForEnd(kChildSeconds)) {
        child.Stop(SIGKILL);
    }
    result.exitCode = child.ExitCode();
    return result;
}

std::string SdlErrorOf(const std::function<void()>& failingCalls)
{
    return RunInChild(failingCalls).sdlError;
}
