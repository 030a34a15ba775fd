#include "Program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Failure.h"
#include "SanitizerOptions.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long whatever the program started may hold its stdout after it has ended.
constexpr double kOutputSeconds = 60;

// How often a wait looks: often enough to take little of the wait, seldom enough to leave
// the CPU to the program.
constexpr int kPollMs = 10;

// The spy's last lines that a failure shows.
constexpr int kSpyLines = 12;

std::string Seconds(double seconds)
{
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The Linux program the tests start: this build's own, or a cross build's under its
// emulator (an ARM build's under qemu-user) where QUORVATH_TEST_CROSS_BUILD names that
// build's folder. Its file emulated-program says how, one word a line: the program, its
// SDL spy, then the emulator's command.
struct LinuxProgram {
    std::string executable = QUORVATH_EXECUTABLE;
    std::string spy = QUORVATH_SPY_MODULE;
    std::vector<std::string> emulator;
    std::string missing;
};

// How much longer the program may take to exit under an emulator: from the window
// manager's close to the exit took 0.3 to 1.0 s under qemu-user on two idle cores, against
// 0.14 to 0.2 s natively, and a loaded machine stretches that further.
constexpr double kEmulatedSlowdown = 10;

const LinuxProgram& ProgramUnderTest()
{
    static const LinuxProgram program = [] {
        LinuxProgram made;
        const char* build = std::getenv("QUORVATH_TEST_CROSS_BUILD");
        if (build == nullptr) {
            return made;
        }
        const std::string description = std::string(build) + "/emulated-program";
        std::ifstream file(description);
        std::vector<std::string> words;
        for (std::string line; std::getline(file, line);) {
            words.push_back(line);
        }
        if (words.size() < 3) {
            made.missing = description;
            return made;
        }
        made.executable = words[0];
        made.spy = words[1];
        made.emulator.assign(words.begin() + 2, words.end());
        for (const std::string& needed : {made.executable, made.spy, made.emulator[0]}) {
            if (access(needed.c_str(), R_OK) != 0) {
                made.missing = needed;
            }
        }
        return made;
    }();
    return program;
}

} // namespace

void SkipWithoutTheProgram()
{
    const std::string& missing = ProgramUnderTest().missing;
    if (!missing.empty()) {
        GTEST_SKIP() << "no " << missing << ": scripts/test arm makes the ARM builds";
    }
}

Program::Program(const XServer* server, const Launch& launch)
{
    spyLog = folder.Path() + "/spy.log";

    SpawnOptions options;
    options.wholeEnvironment = true;
    std::vector<std::string>& environment = options.env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The program finds its display, driver, spy and sanitizer options only where
        // this test says.
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "XAUTHORITY" && name != "WAYLAND_DISPLAY" &&
            name != "SDL_VIDEODRIVER" && name != "LD_PRELOAD" &&
            name != "DBUS_SESSION_BUS_ADDRESS" && name.find("SAN_OPTIONS") == std::string::npos) {
            environment.push_back(entry);
        }
    }
    // A desktop session has a session bus, and a test has none. Without an address libdbus
    // would try to start a bus through the X server (autolaunch) while SDL starts, and on
    // two busy cores LeakSanitizer's check at exit then crashes in its own tracer. A bus
    // address that leads nowhere stands for a session without one.
    environment.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
    if (server != nullptr) {
        const std::vector<std::string> client = server->ClientEnvironment();
        environment.insert(environment.end(), client.begin(), client.end());
    }
    const LinuxProgram& underTest = ProgramUnderTest();
    spied = launch.program.empty();
    if (spied) {
        // Under qemu the spy goes to the emulated program alone: the build machine's loader
        // would try to load it into qemu itself.
        environment.push_back(
            (underTest.emulator.empty() ? "LD_PRELOAD=" : "QEMU_SET_ENV=LD_PRELOAD=") +
            underTest.spy);
        environment.push_back("SDL_SPY_LOG=" + spyLog);
    }
    for (const std::string& entry : SanitizerEnvironment()) {
        environment.push_back(entry);
    }
    // The test's own entries come last, and replace any of the same name.
    environment.insert(environment.end(), launch.env.begin(), launch.env.end());

    std::vector<std::string> command = launch.wrapper;
    if (launch.program.empty()) {
        command.insert(command.end(), underTest.emulator.begin(), underTest.emulator.end());
        command.push_back(underTest.executable);
    } else {
        command.push_back(launch.program);
    }
    command.insert(command.end(), launch.args.begin(), launch.args.end());

    switch (launch.out) {
    case Launch::Stdout::Captured:
        options.out = Stream::Piped;
        if (launch.captureStderr) {
            options.err = Stream::Stdout;
        }
        break;
    case Launch::Stdout::File:
        options.out = Stream::File;
        options.outFile = launch.outFile;
        break;
    case Launch::Stdout::Full:
        options.out = Stream::Full;
        break;
    case Launch::Stdout::Closed:
        options.out = Stream::Closed;
        break;
    }
    process = Spawn(command, options);
    evidence = std::make_unique<Evidence>("the program: " + command.front(), [this] {
        std::string told = process.Running() ? "still running\n" : process.Ending() + "\n";
        if (spied) {
            told += "its last SDL calls:\n" + LastLines(spyLog, kSpyLines);
        }
        return told;
    });
}

Program::~Program() = default;

bool Program::Running()
{
    return process.Running();
}

int Program::WaitForExit(double seconds)
{
    const bool emulated = !ProgramUnderTest().emulator.empty();
    double limit = emulated ? seconds * kEmulatedSlowdown : seconds;
    // The leak check at a sanitized program's exit is the sanitizer's work, not the
    // program's: the seconds are the program's own.
    if (spied && !emulated) {
        limit += SanitizerExitSeconds();
    }
    if (!process.WaitForEnd(limit)) {
        Fail("quorvath still runs " + Seconds(limit) +
             " after the test began to wait for its exit");
    }
    return process.ExitCode();
}

std::string Program::Output()
{
    if (process.Running()) {
        Fail("quorvath still runs: its stdout is not all there yet");
    }
    // Whatever it started may hold its stdout a moment longer (Wine's server does).
    if (!read && !process.Read(kOutputSeconds, &output)) {
        Fail("quorvath's stdout was still open " + std::to_string(int(kOutputSeconds)) +
             " s after it ended");
    }
    read = true;
    return output;
}

std::vector<std::string> Program::SdlCalls(const std::string& prefix) const
{
    std::ifstream file(spyLog);
    std::vector<std::string> calls;
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            calls.push_back(line);
        }
    }
    return calls;
}

bool Program::Presented() const
{
    return !spied || !SdlCalls("SDL_RenderPresent").empty();
}

void Program::WaitUntil(const std::string& what, double seconds, const std::function<bool()>& done,
                        const std::function<std::string()>& saw)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        const bool ended = !Running();
        if (ended || Clock::now() > deadline) {
            std::string text =
                ended ? "quorvath " + process.Ending() + " while the test waited for " + what
                      : "no " + what + " after " + Seconds(seconds);
            if (saw) {
                text += "; the last look: " + saw();
            }
            if (ended) {
                text += "; its stdout: \"" + Output() + "\"";
            }
            Fail(text);
        }
        Pause(kPollMs);
    }
}

void Program::WaitUntilIdle(double quiet, double seconds)
{
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(spyLog, error);
    auto still = Clock::now();
    WaitUntil("rest: its last SDL call a poll that found no event, or a present", seconds, [&] {
        const std::uintmax_t now = std::filesystem::file_size(spyLog, error);
        if (now != size) {
            size = now;
            still = Clock::now();
            return false;
        }
        if (Clock::now() - still < std::chrono::duration<double>(quiet)) {
            return false;
        }
        // The spy writes only the first of a run of empty polls, so an idle
        // program's last line is that poll, or the present that the poll called
        // for.
        const std::vector<std::string> calls = SdlCalls("SDL_");
        const std::string last = calls.empty() ? "none" : calls.back();
        const bool emptyPoll = last.compare(0, 14, "SDL_PollEvent(") == 0 && last.size() >= 4 &&
                               last.compare(last.size() - 4, 4, " = 0") == 0;
        return emptyPoll || last.compare(0, 18, "SDL_RenderPresent(") == 0;
    });
}
