#pragma once

#include <functional>
#include <string>

// How the harness fails: with an exception, which ends the test at once and which
// GoogleTest reports as the test's failure. Its text says what went wrong, then what the
// test's desktop showed at that moment, as each part of it that lives tells it (the X
// server its windows, a window manager or compositor its log, the program its last SDL
// calls).
[[noreturn]] void Fail(const std::string& what);

// Adds report's text, under title, to every failure while it lives.
class Evidence {
public:
    Evidence(std::string title, std::function<std::string()> report);
    ~Evidence();
    Evidence(const Evidence&) = delete;
    Evidence& operator=(const Evidence&) = delete;

private:
    friend void Fail(const std::string& what);
    std::string title;
    std::function<std::string()> report;
};

// The last lines of a text file, such as a log; empty if there is none.
std::string LastLines(const std::string& path, int count);
