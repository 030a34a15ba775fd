#pragma once

#include <functional>
#include <string>

// How a forked child ended: what it wrote on stdout, its exit code (or -1 if it did not
// exit normally), and SDL's error text at the moment it exited.
struct ChildResult {
    std::string out;
    int exitCode;
    std::string sdlError;
};

// Runs body in a forked child with stdout captured. A body that returns exits with 0.
ChildResult RunInChild(const std::function<void()>& body);

// SDL's own error text for a failure, as the test program's own SDL produces it.
std::string SdlErrorOf(const std::function<void()>& failingCalls);
