#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Spawn.h"
#include "Unpacked.h"

inline bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The archive a Windows user downloads, unpacked into a folder of the test's own: its
// files, with no X server and no Wine. The tests that run its program build on it.
class WindowsArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(QUORVATH_WINDOWS_ARCHIVE)) {
            GTEST_SKIP() << "no " << QUORVATH_WINDOWS_ARCHIVE << ": scripts/test windows makes it";
        }
        archive = std::make_unique<Unpacked>(QUORVATH_WINDOWS_ARCHIVE);
    }

    std::string Exe() const { return archive->Folder() + "/" + QUORVATH_WINDOWS_EXE; }
    // The one folder that the archive holds.
    static std::string TopFolder()
    {
        const std::string exe = QUORVATH_WINDOWS_EXE;
        return exe.substr(0, exe.find('/'));
    }

    std::unique_ptr<Unpacked> archive;
};
