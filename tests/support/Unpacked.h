#pragma once

#include <string>

#include "TempFolder.h"

// Unpacks a ZIP archive, or a Debian package as dpkg-deb -x does, into a folder of the
// test's own, removed when the test ends.
class Unpacked {
public:
    explicit Unpacked(const std::string& archive);

    const std::string& Folder() const { return folder.Path(); }

private:
    TempFolder folder{"unpacked"};
};
