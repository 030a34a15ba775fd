#pragma once

#include <string>

// A folder of the test's own, /tmp/quorvath-<what>-XXXXXX, removed with all it holds when
// this goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& what);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }

private:
    std::string path;
};
