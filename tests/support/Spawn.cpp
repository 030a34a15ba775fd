/*
 * Starts child processes for tests, collects what they write and makes sure they end. Both Spawn
 * overloads hand Process::Fork a callable that execs a program or runs a function; Fork makes the
 * pipes, sets up the child and returns a Process that owns the pid and the read ends. Reading goes
 * through one poll loop with a deadline. The ended flag records that the exit status has been
 * collected, and the code that waits or signals goes by it. RunCommand strings these steps
 * together: spawn, read to the end, wait, check the exit code.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Failure.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds)
{
    // The steady clock keeps a deadline right when the wall clock is set. The cast is needed
    // because fractional seconds do not convert to whole clock ticks by themselves.
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The child's environment: the test's own, or none, with the changes made.
std::vector<std::string> Environment(const SpawnOptions& options)
{
    std::vector<std::string> environment;
    if (!options.wholeEnvironment) {
        for (char** e = environ; *e != nullptr; ++e) {
            environment.emplace_back(*e);
        }
    }
    for (const std::string& change : options.env) {
        // getenv takes the first of two entries of one name, so a change replaces.
        const std::string name = change.substr(0, change.find('='));
        // The '=' must follow the name directly, so a change to PATH leaves an entry such as
        // PATH_EXTRA alone.
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const std::string& e) {
                                             return e.compare(0, name.size(), name) == 0 &&
                                                    e.size() > name.size() && e[name.size()] == '=';
                                         }),
                          environment.end());
        // A bare NAME has had its entry removed above and adds nothing back.
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

// The C view of a list of strings, ending in a null pointer, for exec.
std::vector<char*> CStrings(const std::vector<std::string>& strings)
{
    // The pointers borrow from strings, which must outlive them and stay unchanged until exec.
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

void Pipe(int fds[2])
{
    // The flag is set as the pipe is made, so no exec in between can leak an end. The copies that
    // dup2 makes in Direct do not carry it and so stay open in the program.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Fail("pipe");
    }
}

// In the child: points stream fd where it is to go.
void Direct(int fd, Stream stream, const std::string& file, int pipeEnd)
{
    switch (stream) {
    case Stream::Inherited:
        break;
    case Stream::Null:
        dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), fd);
        break;
    case Stream::Piped:
        dup2(pipeEnd, fd);
        break;
    case Stream::File:
        dup2(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), fd);
        break;
    case Stream::Full:
        dup2(open("/dev/full", O_WRONLY | O_CLOEXEC), fd);
        break;
    case Stream::Closed:
        close(fd);
        break;
    case Stream::Stdout:
        // Copies whatever descriptor 1 is at this moment, so stdout has to be directed first.
        dup2(STDOUT_FILENO, fd);
        break;
    }
}

// Reads each descriptor into its text until the writers have closed it, and closes it
// then; all of them at once, so that a writer blocked on a full pipe cannot stall the rest.
// False at the deadline.
bool ReadUntilClosed(std::vector<std::pair<int*, std::string*>> open, Clock::time_point deadline)
{
    while (!open.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        std::vector<pollfd> fds;
        fds.reserve(open.size());
        for (const auto& stream : open) {
            fds.push_back({*stream.first, POLLIN, 0});
        }
        // Waits at most a second at a time, which also keeps the count within an int: with 2500 ms
        // left it waits up to 1000. A timeout or an interrupted poll goes back to the deadline
        // check.
        if (poll(fds.data(), fds.size(), int(std::min<long long>(left.count(), 1000))) <= 0) {
            continue;
        }
        // Backwards, because fds and open share their indexes: erasing entry i moves only entries
        // already handled.
        for (std::size_t i = fds.size(); i-- > 0;) {
            // Any event counts, not just POLLIN: a pipe whose writers have gone may report only
            // POLLHUP, and the read below then returns 0.
            if (fds[i].revents == 0) {
                continue;
            }
            char chunk[65536];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                open[i].second->append(chunk, std::size_t(n));
            } else {
                // The -1 reaches the owner through the pointer, so CloseStreams will not close a
                // number that has since been reused.
                close(*open[i].first);
                *open[i].first = -1;
                open.erase(open.begin() + std::ptrdiff_t(i));
            }
        }
    }
    return true;
}

} // namespace

// Forks; in the child, sets it up as options say and runs then, which does not return.
Process Process::Fork(const SpawnOptions& options, const std::function<void()>& then)
{
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (options.out == Stream::Piped) {
        Pipe(out);
    }
    if (options.err == Stream::Piped) {
        Pipe(err);
    }
    // What the test has buffered would otherwise be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    Process process;
    process.pid = fork();
    if (process.pid == 0) {
        // The signal comes when the thread that forked ends, not only the whole test process.
        if (options.dieWithParent) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        }
        if (options.ownGroup) {
            setpgid(0, 0);
        }
        // Stdout goes before stderr, since Stream::Stdout copies descriptor 1 as it then stands.
        Direct(STDOUT_FILENO, options.out, options.outFile, out[1]);
        Direct(STDERR_FILENO, options.err, options.errFile, err[1]);
        then();
        // Reached when exec fails. _exit skips the exit handlers inherited from the test, which
        // belong to the parent.
        _exit(127);
    }
    if (process.pid < 0) {
        Fail("fork");
    }
    if (options.ownGroup) {
        // Set on both sides, so that the group is there whichever runs first.
        setpgid(process.pid, process.pid);
        process.ownGroup = true;
    }
    // The parent must give up its write ends, or its own reads would never see the end of the
    // pipe.
    for (int end : {out[1], err[1]}) {
        if (end >= 0) {
            close(end);
        }
    }
    process.outPipe = out[0];
    process.errPipe = err[0];
    return process;
}

Process::~Process()
{
    // Once ended is set the pid has been collected and may belong to another process, so it is not
    // signalled. The waitpid leaves no zombie behind.
    if (pid > 0 && !ended) {
        kill(ownGroup ? -pid : pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    CloseStreams();
}

Process::Process(Process&& other) noexcept
    : pid(other.pid), ownGroup(other.ownGroup), ended(other.ended), status(other.status),
      outPipe(other.outPipe), errPipe(other.errPipe)
{
    // Without a pid the moved-from object's destructor kills nothing.
    other.pid = -1;
    other.outPipe = -1;
    other.errPipe = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // Takes the old child out first, so the swaps leave other without one. The old child, if
        // still running, is killed as gone leaves this block.
        Process gone(std::move(*this));
        std::swap(pid, other.pid);
        std::swap(ownGroup, other.ownGroup);
        std::swap(ended, other.ended);
        std::swap(status, other.status);
        std::swap(outPipe, other.outPipe);
        std::swap(errPipe, other.errPipe);
    }
    return *this;
}

void Process::CloseStreams()
{
    for (int* fd : {&outPipe, &errPipe}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

bool Process::Running()
{
    // With WNOHANG waitpid returns 0 while the child runs. It yields the status only once, hence
    // the flag.
    if (pid > 0 && !ended && waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
    }
    return pid > 0 && !ended;
}

int Process::ExitCode() const
{
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Process::Ending() const
{
    if (!ended) {
        return "still running";
    }
    if (WIFEXITED(status)) {
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }
    return "killed by signal " + std::to_string(WTERMSIG(status));
}

bool Process::WaitForEnd(double seconds)
{
    const auto deadline = After(seconds);
    // Running is asked before the clock, so even zero seconds gives one check.
    while (Running() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !Running();
}

void Process::Stop(int signal, double seconds)
{
    if (pid <= 0) {
        return;
    }
    // A negative pid addresses the whole process group.
    const pid_t target = ownGroup ? -pid : pid;
    if (Running()) {
        kill(target, signal);
        if (signal != SIGKILL && !WaitForEnd(seconds)) {
            kill(target, SIGKILL);
        }
        // WaitForEnd may already have collected the status; otherwise SIGKILL has been sent and
        // this wait blocks until the child is gone.
        if (!ended) {
            waitpid(pid, &status, 0);
            ended = true;
        }
    }
    if (ownGroup) {
        // Whatever of the group outlived its leader.
        kill(target, SIGKILL);
    }
}

bool Process::Read(double seconds, std::string* out, std::string* err)
{
    // A piped stream the caller does not want is still drained, or the child could block on a full
    // pipe. After a timeout the text read so far stays and the pipes remain open for another Read.
    std::string ignored;
    std::vector<std::pair<int*, std::string*>> streams;
    if (outPipe >= 0) {
        streams.emplace_back(&outPipe, out != nullptr ? out : &ignored);
    }
    if (errPipe >= 0) {
        streams.emplace_back(&errPipe, err != nullptr ? err : &ignored);
    }
    return ReadUntilClosed(streams, After(seconds));
}

bool ReadAll(int* fd, double seconds, std::string* text)
{
    return ReadUntilClosed({{fd, text}}, After(seconds));
}

Process Spawn(const std::vector<std::string>& command, const SpawnOptions& options)
{
    // Made before the fork: the child only points its streams and runs the program.
    const std::vector<std::string> environment = Environment(options);
    std::vector<char*> argv = CStrings(command);
    std::vector<char*> envp = CStrings(environment);
    return Process::Fork(options, [&] {
        // Marked, not closed, so that keepOpen can be spared.
        if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < 1024; ++fd) {
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
        if (options.keepOpen >= 0) {
            // Has to follow the marking above, which would set the flag again.
            fcntl(options.keepOpen, F_SETFD, 0);
        }
        // Looks the name up on the test's own PATH, not on the one in envp.
        execvpe(argv[0], argv.data(), envp.data());
    });
}

Process Spawn(const std::function<void()>& body, const SpawnOptions& options)
{
    return Process::Fork(options, [&] {
        body();
        // Flushes what body left in stdio buffers, which the _exit in Fork would lose.
        std::exit(0);
    });
}

std::string RunCommand(const std::vector<std::string>& command, double seconds)
{
    SpawnOptions options;
    options.out = Stream::Piped;
    // Such as apt-get, which must not stop half-way for a test that crashed.
    options.dieWithParent = false;
    Process child = Spawn(command, options);
    std::string text;
    const auto start = Clock::now();
    // Reads before waiting, because a child blocked on a full pipe would never end.
    if (!child.Read(seconds, &text)) {
        child.Stop(SIGKILL);
        Fail(command[0] + " did not end in " + std::to_string(int(seconds)) + " s");
    }
    const double left = seconds - std::chrono::duration<double>(Clock::now() - start).count();
    // A child may close stdout and run on a little. With 119.8 of 120 seconds spent, the 0.2 left
    // is raised to 1.
    if (!child.WaitForEnd(std::max(left, 1.0))) {
        child.Stop(SIGKILL);
        Fail(command[0] + " did not end in " + std::to_string(int(seconds)) + " s");
    }
    if (child.ExitCode() != 0) {
        Fail(command[0] + " failed: " + child.Ending());
    }
    return text;
}
