#pragma once

#include <string>

// How the harness fails: with an exception, which ends the test at once and which
// GoogleTest reports as the test's failure, with what.
[[noreturn]] void Fail(const std::string& what);
