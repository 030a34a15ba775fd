#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "Program.h"
#include "Spawn.h"

// xtool as scripts/run uses it where there is no display: the server it starts, and the
// close it sends, which must reach the program before xtool hangs up.

namespace {

// The Xvfb that xtool started, which is no child of the test: ended by its PID.
class StartedXvfb {
public:
    StartedXvfb()
    {
        const std::string started = RunCommand({QUORVATH_XTOOL, "xvfb"});
        display = started.substr(0, started.find(' '));
        pid = std::stoi(started.substr(started.find(' ') + 1));
    }
    ~StartedXvfb() { kill(pid, SIGTERM); }
    StartedXvfb(const StartedXvfb&) = delete;
    StartedXvfb& operator=(const StartedXvfb&) = delete;

    std::string display;
    pid_t pid = 0;
};

bool Viewable(const std::string& display)
{
    SpawnOptions options;
    options.env = {"DISPLAY=" + display};
    options.out = Stream::Piped;
    options.err = Stream::Null;
    Process xwininfo = Spawn({"xwininfo", "-name", "Quorvath"}, options);
    std::string out;
    xwininfo.Read(10, &out);
    xwininfo.WaitForEnd(10);
    return out.find("IsViewable") != std::string::npos;
}

} // namespace

TEST(XTool, StartsAServerWhereTheProgramShowsItsWindowAndClosesItThere)
{
    const StartedXvfb xvfb;
    ASSERT_EQ(xvfb.display.rfind(':', 0), 0U) << xvfb.display;
    Launch launch;
    launch.env = {"DISPLAY=" + xvfb.display};
    Program program(nullptr, launch);
    const auto start = std::chrono::steady_clock::now();
    while (!Viewable(xvfb.display)) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
            << "no viewable Quorvath window";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    RunCommand({"env", "DISPLAY=" + xvfb.display, QUORVATH_XTOOL, "close", "Quorvath"});
    EXPECT_EQ(program.WaitForExit(30), 0);
    // Closed: no window of that caption is left to close.
    SpawnOptions quiet;
    quiet.env = {"DISPLAY=" + xvfb.display};
    quiet.err = Stream::Null;
    Process again = Spawn({QUORVATH_XTOOL, "close", "Quorvath"}, quiet);
    ASSERT_TRUE(again.WaitForEnd(30));
    EXPECT_EQ(again.ExitCode(), 1);
}
