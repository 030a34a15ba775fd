/*
 * Makes a uniquely named folder and deletes it with its contents on destruction.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Failure.h"

TempFolder::TempFolder(const std::string& what)
{
    std::string pattern = "/tmp/quorvath-" + what + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        Fail("mkdtemp " + pattern);
    }
    path = name.data();
}

TempFolder::~TempFolder()
{
    // Taking an error code keeps a failed removal from throwing in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
