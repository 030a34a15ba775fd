// Names the processor the benchmarks run on, and the geometry of its caches, in the run's
// context: the console header and the JSON both carry it, so that every figure comes with
// the CPU it was measured on. A choice tuned on one CPU must not lose on another.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstddef>

#include <fstream>
#include <sstream>
#include <string>

#include "display/PixelWords.h"

namespace {

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::string CpuInfo(const std::string& key)
{
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == key) {
            return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "";
}

std::string Read(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

// "48K, 12-way, 64 sets of 64-byte lines" for the cache of this level and type of the CPU
// the benchmark runs on, as the kernel describes it.
std::string Cache(int cpu, const std::string& level, const std::string& type)
{
    const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/index";
    for (int index = 0; index < 8; ++index) {
        const std::string dir = base + std::to_string(index) + "/";
        if (Read(dir + "level") == level && Read(dir + "type") == type) {
            return Read(dir + "size") + ", " + Read(dir + "ways_of_associativity") + "-way, " +
                   Read(dir + "number_of_sets") + " sets of " + Read(dir + "coherency_line_size") +
                   "-byte lines";
        }
    }
    return "unknown";
}

const bool kNamed = [] {
    const int cpu = sched_getcpu();
    std::ostringstream model;
    model << CpuInfo("model name");
    if (!CpuInfo("cpu family").empty()) {
        model << " (family " << CpuInfo("cpu family") << ", model " << CpuInfo("model") << ")";
    }
    benchmark::AddCustomContext("cpu_model", model.str());
    benchmark::AddCustomContext("l1d", Cache(cpu < 0 ? 0 : cpu, "1", "Data"));
    benchmark::AddCustomContext("l2", Cache(cpu < 0 ? 0 : cpu, "2", "Unified"));
    // The features the fills choose by, and what they chose.
    std::ostringstream features;
    const std::string flags = " " + CpuInfo("flags") + " ";
    for (const char* flag : {"avx", "avx2", "avx512f", "erms", "fsrm"}) {
        if (flags.find(std::string(" ") + flag + " ") != std::string::npos) {
            features << (features.tellp() > 0 ? " " : "") << flag;
        }
    }
    benchmark::AddCustomContext("features", features.str());
    const std::size_t stringFrom = StringFillFrom();
    benchmark::AddCustomContext("rep_stosd_from_words",
                                stringFrom == SIZE_MAX ? "never" : std::to_string(stringFrom));
    benchmark::AddCustomContext("column_stores_at_640",
                                std::to_string(ColumnStores(640 * sizeof(CColor))));
    return true;
}();

} // namespace
