#pragma once

#include <string>

// Unpacks a ZIP archive, or a Debian package (.deb, .ddeb) as dpkg-deb -x does, into a
// folder of the test's own, removed when the test ends.
class Unpacked {
public:
    explicit Unpacked(const std::string& archive);
    ~Unpacked();
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;

    const std::string& Folder() const { return folder; }

private:
    std::string folder;
};
