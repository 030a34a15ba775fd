#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Failure.h"
#include "Spawn.h"
#include "TempFolder.h"
#include "XServer.h"

// How to start the program: its arguments, NAME=VALUE environment entries that add to or
// replace the test's own, a command (by its full path) that runs it, such as valgrind,
// and what its stdout is.
struct Launch {
    enum class Stdout { Captured, Closed, Full, File };
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<std::string> wrapper;
    Stdout out = Stdout::Captured;
    // Where Stdout::File writes.
    std::string outFile;
    // stderr captured with stdout, where stdout is captured.
    bool captureStderr = false;
    // Another program than the Linux build's, such as the Windows one under Wine; the SDL
    // spy is then left out.
    std::string program;
};

// The real quorvath executable, with the SDL spy preloaded so its SDL calls can be counted.
// DISPLAY is set to the server's when there is one.
class Program {
public:
    explicit Program(const XServer* server, const Launch& launch = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return process.Pid(); }
    bool Running();
    // Waits up to seconds for the exit (ten times as long for a program under an emulator,
    // and longer by the sanitizers' checks at exit for this build's own program); returns
    // the exit code, or -1 if a signal ended it. Fails if it still runs.
    int WaitForExit(double seconds);
    // Everything the program wrote on stdout; fails unless it has ended.
    std::string Output();
    // The spy's lines for calls whose text starts with prefix.
    std::vector<std::string> SdlCalls(const std::string& prefix) const;
    // Whether it has presented a frame; a program without the spy is taken to have.
    bool Presented() const;
    // Polls until done() holds. Fails at once where the program ends first, and after
    // seconds, saying what it waited for and what saw() says of the last look.
    void WaitUntil(const std::string& what, double seconds, const std::function<bool()>& done,
                   const std::function<std::string()>& saw = {});
    // Waits until the program has taken every event sent to it and shown what they call
    // for: its last SDL call is a poll that found the queue empty, and it has made no call
    // for quiet seconds since.
    void WaitUntilIdle(double quiet = 0.2, double seconds = 20);

private:
    TempFolder folder{"program"};
    std::string spyLog;
    bool spied = false;
    Process process;
    std::string output;
    bool read = false;
    std::unique_ptr<Evidence> evidence;
};

// Skips the calling test where it is to start a cross build's program (named by
// QUORVATH_TEST_CROSS_BUILD) that is not there: call it from the test's SetUp.
void SkipWithoutTheProgram();
