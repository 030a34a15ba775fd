#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Desktop.h"
#include "ScenePicture.h"

namespace {

// The lines of the log that contain a text; a forked child of the program adds its own.
std::string Lines(const std::string& path, const std::string& containing)
{
    std::ifstream file(path);
    std::string found;
    for (std::string line; std::getline(file, line);) {
        if (line.find(containing) != std::string::npos) {
            found += line + "\n";
        }
    }
    return found;
}

// The real program under valgrind's memcheck, on a private Xvfb, closed by the window
// manager's request. Mesa's plain software rasteriser stands in for its JIT one, which
// valgrind runs too slowly.
TEST(Memcheck, TheRealProgramShowsThePictureAndEndsWithoutErrorsOrDefiniteLeaks)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind cannot run a sanitized program";
#endif
    if (std::string(QUORVATH_VALGRIND).empty()) {
        GTEST_SKIP() << "no valgrind";
    }
    const std::string log = "memcheck-" + std::to_string(getpid()) + ".log";
    XServer server;
    Launch launch;
    launch.env = {"GALLIUM_DRIVER=softpipe"};
    launch.wrapper = {QUORVATH_VALGRIND,
                      "--log-file=" + log,
                      "--error-exitcode=99",
                      "--leak-check=full",
                      "--errors-for-leak-kinds=definite",
                      "--track-origins=yes",
                      "--keep-debuginfo=yes",
                      std::string("--suppressions=") + QUORVATH_VALGRIND_SUPPRESSIONS};
    Program program(&server, launch);
    const XWindow window = WaitForPicture(server, program, Where::OnlyWindow, {}, 90).window;
    EXPECT_TRUE(SameImage(server.Capture(window), ScenePicture(), "memcheck"));
    server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(90), 0);
    EXPECT_EQ(program.Output(), "");

    const std::string summaries = Lines(log, "ERROR SUMMARY:");
    const std::string definite = Lines(log, "definitely lost:");
    std::cout << summaries << definite << Lines(log, "indirectly lost:")
              << Lines(log, "possibly lost:") << Lines(log, "suppressed:");
    ASSERT_FALSE(summaries.empty()) << "no summary in " << log;
    EXPECT_EQ(summaries, Lines(log, "ERROR SUMMARY: 0 errors")) << "see " << log;
    EXPECT_EQ(definite, Lines(log, "definitely lost: 0 bytes in 0 blocks")) << "see " << log;
}

} // namespace
