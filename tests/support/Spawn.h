#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

// Where one of a child's output streams goes.
enum class Stream {
    Inherited,
    // /dev/null
    Null,
    // A pipe the test reads (Process::Read).
    Piped,
    // SpawnOptions::outFile, or errFile for stderr.
    File,
    // /dev/full, where every write fails.
    Full,
    Closed,
    // stderr alone: wherever stdout goes.
    Stdout,
};

// How a child is started. Its file descriptors are closed across exec but for its three
// streams and keepOpen, so that no child holds another's pipe open.
struct SpawnOptions {
    // Changes to the test's environment for the child: NAME=VALUE sets, a bare NAME unsets.
    std::vector<std::string> env;
    // env as the child's whole environment, in place of the test's.
    bool wholeEnvironment = false;
    Stream out = Stream::Inherited;
    Stream err = Stream::Inherited;
    std::string outFile;
    std::string errFile;
    // The child dies with the test, so that none outlives a crashed test holding its pipes
    // or its server.
    bool dieWithParent = true;
    // The child leads a process group of its own, which Process::Stop ends as a whole.
    bool ownGroup = false;
    // A descriptor the child keeps across exec, such as the end of a pipe it writes to.
    int keepOpen = -1;
};

// A child process, ended with SIGKILL if it still runs when this goes.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid; }
    // Whether it still runs; takes its status once it has ended.
    bool Running();
    // How it ended: its exit code, or -1 if a signal ended it (or it still runs).
    int ExitCode() const;
    // Says how it ended, as "exited with 1" or "killed by signal 9".
    std::string Ending() const;
    // Waits up to seconds for it to end; false if it still runs then.
    bool WaitForEnd(double seconds);
    // Sends signal (to the whole group where it leads one), gives it seconds to end, then
    // SIGKILL; what is left of its group is killed too.
    void Stop(int signal = SIGTERM, double seconds = 2);
    // Reads its piped streams until it has closed them, or until seconds have passed;
    // false then. Either may be null where that stream is not piped.
    bool Read(double seconds, std::string* out, std::string* err = nullptr);

private:
    friend Process Spawn(const std::vector<std::string>& command, const SpawnOptions& options);
    friend Process Spawn(const std::function<void()>& body, const SpawnOptions& options);
    static Process Fork(const SpawnOptions& options, const std::function<void()>& then);
    void CloseStreams();

    pid_t pid = -1;
    bool ownGroup = false;
    bool ended = false;
    int status = 0;
    int outPipe = -1;
    int errPipe = -1;
};

// Starts command (a program by its path, or by its name on PATH, then its arguments).
// A program that cannot be run exits with 127.
Process Spawn(const std::vector<std::string>& command, const SpawnOptions& options = {});
// Runs body in a forked child in place of a program; a body that returns exits with 0.
Process Spawn(const std::function<void()>& body, const SpawnOptions& options = {});

// Reads *fd until its writers have closed it, then closes it and sets it to -1; false if
// seconds pass first.
bool ReadAll(int* fd, double seconds, std::string* text);

// Runs a command without a shell and returns its stdout; fails unless it exits with 0
// within seconds.
std::string RunCommand(const std::vector<std::string>& command, double seconds = 120);
