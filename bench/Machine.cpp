/*
 * Reads Linux's text files under /proc and /sys afresh on each call, so the calls share no state
 * and can come in any order. An absent file or key reads as an empty string, and a name, feature
 * list or cache that is not found becomes a fallback text.
 */
#include "Machine.h"

#include <sched.h>

#include <fstream>
#include <sstream>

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
        // The kernel pads keys with tabs before the colon. The whole trimmed key is compared, so
        // "model" does not match "model name".
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == key) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

// The first line without its newline, or empty if the file cannot be opened.
std::string Read(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

} // namespace

std::string ProcessorName()
{
    const std::string model = CpuInfo("model name");
    const std::string family = CpuInfo("cpu family");
    std::ostringstream name;
    name << (model.empty() ? "unknown processor" : model);
    if (!family.empty()) {
        name << " (family " << family << ", model " << CpuInfo("model") << ")";
    }
    return name.str();
}

std::string ProcessorFeatures()
{
    // Spaces at both ends let each flag be sought as a whole word: " avx " is not found in " avx2
    // ".
    const std::string flags = " " + CpuInfo("flags") + " ";
    std::string features;
    for (const char* flag : {"avx", "avx2", "avx512f", "erms", "fsrm"}) {
        if (flags.find(std::string(" ") + flag + " ") != std::string::npos) {
            features += (features.empty() ? "" : " ") + std::string(flag);
        }
    }
    return features.empty() ? "none of avx, avx2, avx512f, erms, fsrm" : features;
}

std::string CacheGeometry(int level, const std::string& type)
{
    // A negative result means the call failed; CPU 0 stands in.
    const int cpu = sched_getcpu();
    const std::string base =
        "/sys/devices/system/cpu/cpu" + std::to_string(cpu < 0 ? 0 : cpu) + "/cache/index";
    // An index without a directory reads as empty and matches nothing.
    for (int index = 0; index < 8; ++index) {
        const std::string dir = base + std::to_string(index) + "/";
        if (Read(dir + "level") == std::to_string(level) && Read(dir + "type") == type) {
            return Read(dir + "size") + ", " + Read(dir + "ways_of_associativity") + "-way, " +
                   Read(dir + "number_of_sets") + " sets of " + Read(dir + "coherency_line_size") +
                   "-byte lines";
        }
    }
    return "unknown";
}
