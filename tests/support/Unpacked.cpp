/*
 * Runs dpkg-deb or unzip, chosen by the archive's extension.
 */
#include "Unpacked.h"

#include "Spawn.h"

Unpacked::Unpacked(const std::string& archive)
{
    // Without a dot, npos + 1 wraps to 0, giving the whole name.
    const std::string extension = archive.substr(archive.rfind('.') + 1);
    if (extension == "deb") {
        RunCommand({"dpkg-deb", "-x", archive, Folder()});
    } else {
        RunCommand({"unzip", "-q", archive, "-d", Folder()});
    }
}
