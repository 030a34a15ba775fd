#include "SanitizerOptions.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVATH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVATH_SANITIZED 1
#endif
#endif

#ifdef QUORVATH_SANITIZED

namespace {

// The SDL spy is preloaded ahead of the sanitizer runtime in the programs under test.
constexpr const char* kAsan = "verify_asan_link_order=0:detect_leaks=1";
constexpr const char* kLsan = "suppressions=" QUORVATH_LSAN_SUPPRESSIONS ":print_suppressions=0";
constexpr const char* kLsanWayland =
    "suppressions=" QUORVATH_LSAN_WAYLAND_SUPPRESSIONS ":print_suppressions=0";
constexpr const char* kUbsan = "print_stacktrace=1:halt_on_error=1";

// LeakSanitizer's check at exit stops the program and follows every pointer it holds. On
// Wayland, where SDL's EGL has loaded Mesa and its LLVM, that took 0.2 s on idle cores and
// up to 1.3 s with three tests running to a core, while the program took under 0.13 s from
// SIGTERM to the end of SDL_Quit; on X11 the whole exit stays under 0.15 s.
constexpr double kLeakCheckSeconds = 5;

} // namespace

// The sanitizer runtimes ask for these before main; the environment still wins.
extern "C" const char* __asan_default_options()
{
    return kAsan;
}

extern "C" const char* __lsan_default_options()
{
    return kLsan;
}

extern "C" const char* __ubsan_default_options()
{
    return kUbsan;
}

std::vector<std::string> SanitizerEnvironment(bool onWayland)
{
    return {std::string("ASAN_OPTIONS=") + kAsan,
            std::string("LSAN_OPTIONS=") + (onWayland ? kLsanWayland : kLsan),
            std::string("UBSAN_OPTIONS=") + kUbsan};
}

double SanitizerExitSeconds()
{
    return kLeakCheckSeconds;
}

#else

std::vector<std::string> SanitizerEnvironment(bool /*onWayland*/)
{
    return {};
}

double SanitizerExitSeconds()
{
    return 0;
}

#endif
