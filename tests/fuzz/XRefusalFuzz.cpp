// libFuzzer target: any bytes as an X server's answer to a connection setup. A refusal's
// reason must be one line of printable characters, no longer than the cap and its mark,
// and, where the server sent all it announced and that fits, exactly the text it sent;
// anything else aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdl/platform/XServerProbe.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& reason)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, reason.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::string reason;
    if (!ReadXRefusal(answer, &reason)) {
        if (answer.empty() || (answer.size() >= 8 && (answer[0] == 0 || answer[0] == 2))) {
            Fail("a refusal was not taken for one", reason);
        }
        return 0;
    }
    const std::string mark = "... (cut)";
    if (reason.empty() || reason.size() > kReasonLength + mark.size()) {
        Fail("the reason's length", reason);
    }
    for (const char c : reason) {
        if (c < ' ' || c > '~') {
            Fail("a byte that is not printable", reason);
        }
    }
    if (answer.size() < 8) {
        return 0;
    }
    const auto byte = [&answer](std::size_t at) { return static_cast<unsigned char>(answer[at]); };
    const std::size_t words = std::size_t{byte(6)} << 8U | byte(7);
    const std::size_t stated = answer[0] == 0 ? byte(1) : 4 * words;
    const bool whole = stated <= 4 * words && answer.size() >= 8 + stated;
    const bool cut = reason.size() >= mark.size() &&
                     reason.compare(reason.size() - mark.size(), mark.size(), mark) == 0;
    std::string text = answer.substr(8, stated);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) {
        text.pop_back();
    }
    if (whole && text.size() <= kReasonLength) {
        for (char& c : text) {
            c = c < ' ' || c > '~' ? '?' : c;
        }
        if (reason != (text.empty() ? "no reason given" : text)) {
            Fail("not the text the server sent", reason);
        }
    } else if (!cut) {
        Fail("a reason cut short is not marked", reason);
    }
    return 0;
}
