#pragma once

#include <string>
#include <vector>

// Under the sanitizers: the options the test programs run with, as NAME=VALUE entries to
// hand to the programs they start. Empty in a build without sanitizers.
std::vector<std::string> SanitizerEnvironment();
