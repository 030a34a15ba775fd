/*
 * Each object makes a fresh folder under /tmp, has dpkg-deb or unzip fill it, and deletes it on
 * destruction.
 */
#include "Unpacked.h"

#include <cstdlib>
#include <filesystem>

#include "Failure.h"
#include "Spawn.h"

Unpacked::Unpacked(const std::string& archive)
{
    char dir[] = "/tmp/quorvath-unpacked-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        Fail("mkdtemp");
    }
    folder = dir;
    const std::string extension = archive.substr(archive.rfind('.') + 1);
    if (extension == "deb" || extension == "ddeb") {
        RunCommand({"dpkg-deb", "-x", archive, folder});
    } else {
        RunCommand({"unzip", "-q", archive, "-d", folder});
    }
}

Unpacked::~Unpacked()
{
    // With an error code remove_all reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
