#include "SdlSpy.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace spy {
namespace {

// Whether the last SDL_PollEvent found the queue empty.
bool g_lastPollEmpty = false;
// The SDL call running now, if any.
const char* g_underWay = nullptr;

// Built on first use, so it is ready however early the first SDL call comes.
std::function<void(const std::string&)>& Watcher()
{
    static std::function<void(const std::string&)> watcher;
    return watcher;
}

// Stays empty while lines go to a file; Calls and CallsTo then find nothing.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// The variable is read once, at the first call, so setting it later has no effect. If it is unset
// or the file cannot be opened, the result is -1 and Record uses memory. O_APPEND puts each write
// at the end of the file, even when several processes share it.
int LogFile()
{
    static const int fd = [] {
        const char* path = std::getenv("SDL_SPY_LOG");
        return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    return fd;
}

void Write(int fd, std::string line)
{
    line += '\n';
    // One write per line, so lines stay whole even if the file is shared.
    if (write(fd, line.data(), line.size()) < 0) {
        std::abort();
    }
}

void Record(std::string line)
{
    // The watcher runs before the line is stored, so Calls() does not hold it yet. An SDL call
    // made by the watcher comes back through here and is stored ahead of this line.
    if (Watcher()) {
        Watcher()(line);
    }
    const int fd = LogFile();
    if (fd < 0) {
        Log().push_back(std::move(line));
        return;
    }
    Write(fd, std::move(line));
}

// Marks a call as running for the length of a scope. The previous name is saved before it is
// overwritten and put back at the end, so when one override runs inside another, the outer call is
// under way again afterwards.
struct UnderWay {
    explicit UnderWay(const char* name) : outer(g_underWay) { g_underWay = name; }
    ~UnderWay() { g_underWay = outer; }
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;
    const char* const outer;
};

// Runs during exit(), when the in-memory log and the watcher may be gone: the file only.
struct ExitInsideACall {
    ExitInsideACall() = default;
    ~ExitInsideACall()
    {
        const int fd = LogFile();
        // exit() does not unwind the stack, so if it is called during an SDL call, the UnderWay
        // object there is never destroyed and the name is still set.
        if (g_underWay != nullptr && fd >= 0) {
            Write(fd, std::string("exit in ") + g_underWay);
        }
    }
    ExitInsideACall(const ExitInsideACall&) = delete;
    ExitInsideACall& operator=(const ExitInsideACall&) = delete;
} g_exitInsideACall;

// The first parameter only supplies the function's type. RTLD_NEXT searches the libraries after
// this one; a plain lookup could find the override itself, which would then call itself forever.
template <class F>
F* Real(F* /*ours*/, const char* name)
{
    void* real = dlsym(RTLD_NEXT, name);
    if (real == nullptr) {
        std::fprintf(stderr, "SDL spy: no real %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F*>(real);
}

} // namespace

// Refers to the log itself: a reference kept by a test sees later lines too, and Reset empties it.
const std::vector<std::string>& Calls()
{
    return Log();
}

void Watch(std::function<void(const std::string& line)> watcher)
{
    // An empty function ends the watching, since Record tests for one.
    Watcher() = std::move(watcher);
}

void Reset()
{
    Log().clear();
    // Lets the next empty poll be recorded even if the last one before the reset was empty too.
    g_lastPollEmpty = false;
}

std::vector<std::string> CallsTo(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& call : Log()) {
        // Matches the start of the line: "SDL_Render" finds SDL_RenderClear and SDL_RenderCopy
        // alike, while "SDL_RenderCopy(" finds that function alone.
        if (call.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

std::string Format(const char* format, ...)
{
    // Longer text is cut to 511 characters and the closing zero.
    char text[512];
    va_list args;
    va_start(args, format);
    // va_start has set args up; the analyzer misreads GCC's va_list when run on g++ flags.
    std::vsnprintf(text, sizeof text, format, args); // NOLINT(clang-analyzer-valist.Uninitialized)
    va_end(args);
    return text;
}

} // namespace spy

using spy::Format;
using spy::Record;

// Each override records its arguments and result, then returns the real result; while the
// real call runs, it is the call under way.
#define SPY_REAL(name)                                                                             \
    static auto* const real = spy::Real(&(name), #name);                                           \
    const spy::UnderWay underWay(#name)

extern "C" {

int SDL_Init(Uint32 flags)
{
    // The real function is looked up at the first call only. The name stays under way until the
    // override returns, so it is still set while Record and the watcher run.
    SPY_REAL(SDL_Init);
    const int result = real(flags);
    Record(Format("SDL_Init(0x%x) = %d", flags, result));
    return result;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    SPY_REAL(SDL_CreateWindow);
    SDL_Window* result = real(title, x, y, w, h, flags);
    // The position is in hex, where special values are easy to tell: SDL_WINDOWPOS_CENTERED reads
    // 0x2fff0000.
    Record(Format("SDL_CreateWindow(\"%s\", 0x%x, 0x%x, %d, %d, 0x%x) = %p", title, x, y, w, h,
                  flags, static_cast<void*>(result)));
    return result;
}

int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect)
{
    SPY_REAL(SDL_GetDisplayUsableBounds);
    const int result = real(displayIndex, rect);
    // Records where the rectangle is, not the bounds written into it.
    Record(Format("SDL_GetDisplayUsableBounds(%d, %p) = %d", displayIndex, static_cast<void*>(rect),
                  result));
    return result;
}

void SDL_DestroyWindow(SDL_Window* window)
{
    SPY_REAL(SDL_DestroyWindow);
    real(window);
    // Only the pointer's value is printed, as the window is gone by now. It matches the one in the
    // SDL_CreateWindow line.
    Record(Format("SDL_DestroyWindow(%p)", static_cast<void*>(window)));
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    SPY_REAL(SDL_CreateRenderer);
    SDL_Renderer* result = real(window, index, flags);
    Record(Format("SDL_CreateRenderer(%p, %d, 0x%x) = %p", static_cast<void*>(window), index, flags,
                  static_cast<void*>(result)));
    return result;
}

void SDL_DestroyRenderer(SDL_Renderer* renderer)
{
    SPY_REAL(SDL_DestroyRenderer);
    real(renderer);
    Record(Format("SDL_DestroyRenderer(%p)", static_cast<void*>(renderer)));
}

void SDL_Quit(void)
{
    SPY_REAL(SDL_Quit);
    real();
    // Written only once SDL_Quit has returned; a process that exits inside it leaves "exit in
    // SDL_Quit" in the file instead.
    Record("SDL_Quit()");
}

void SDL_Delay(Uint32 ms)
{
    SPY_REAL(SDL_Delay);
    real(ms);
    Record(Format("SDL_Delay(%u)", ms));
}

int SDL_PollEvent(SDL_Event* event)
{
    SPY_REAL(SDL_PollEvent);
    const int result = real(event);
    if (result != 0 && event->type == SDL_MOUSEMOTION) {
        // Where the program's mouse position comes from.
        Record(Format("SDL_PollEvent(%p) = %d, type 0x%x, at (%d, %d)", static_cast<void*>(event),
                      result, event->type, event->motion.x, event->motion.y));
    } else if (result != 0) {
        Record(Format("SDL_PollEvent(%p) = %d, type 0x%x", static_cast<void*>(event), result,
                      event->type));
    } else if (!spy::g_lastPollEmpty) {
        // Only the first of a run of empty polls is recorded, so an idle loop does not flood the
        // log: results 1, 0, 0, 0, 1, 0 give four lines.
        Record(Format("SDL_PollEvent(%p) = 0", static_cast<void*>(event)));
    }
    spy::g_lastPollEmpty = result == 0;
    return result;
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    SPY_REAL(SDL_SetRenderDrawColor);
    const int result = real(renderer, r, g, b, a);
    Record(Format("SDL_SetRenderDrawColor(%p, %u, %u, %u, %u) = %d", static_cast<void*>(renderer),
                  r, g, b, a, result));
    return result;
}

int SDL_RenderClear(SDL_Renderer* renderer)
{
    SPY_REAL(SDL_RenderClear);
    const int result = real(renderer);
    Record(Format("SDL_RenderClear(%p) = %d", static_cast<void*>(renderer), result));
    return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    SPY_REAL(SDL_RenderPresent);
    real(renderer);
    // The watcher hears of a present after the real call has returned.
    Record(Format("SDL_RenderPresent(%p)", static_cast<void*>(renderer)));
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    SPY_REAL(SDL_CreateTexture);
    SDL_Texture* result = real(renderer, format, access, w, h);
    Record(Format("SDL_CreateTexture(%p, 0x%x, %d, %d, %d) = %p", static_cast<void*>(renderer),
                  format, access, w, h, static_cast<void*>(result)));
    return result;
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    SPY_REAL(SDL_UpdateTexture);
    const int result = real(texture, rect, pixels, pitch);
    // The pixels themselves are not recorded, only their address and pitch.
    Record(Format("SDL_UpdateTexture(%p, %p, %p, %d) = %d", static_cast<void*>(texture),
                  static_cast<const void*>(rect), pixels, pitch, result));
    return result;
}

void SDL_DestroyTexture(SDL_Texture* texture)
{
    SPY_REAL(SDL_DestroyTexture);
    real(texture);
    Record(Format("SDL_DestroyTexture(%p)", static_cast<void*>(texture)));
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                   const SDL_Rect* dstrect)
{
    SPY_REAL(SDL_RenderCopy);
    const int result = real(renderer, texture, srcrect, dstrect);
    // A null rectangle, which means the whole texture or target, is printed by glibc as (nil).
    Record(Format("SDL_RenderCopy(%p, %p, %p, %p) = %d", static_cast<void*>(renderer),
                  static_cast<void*>(texture), static_cast<const void*>(srcrect),
                  static_cast<const void*>(dstrect), result));
    return result;
}

Uint64 SDL_GetPerformanceCounter(void)
{
    SPY_REAL(SDL_GetPerformanceCounter);
    const Uint64 result = real();
    // Uint64 may be unsigned long, so the cast makes it match %llu.
    Record(Format("SDL_GetPerformanceCounter() = %llu", static_cast<unsigned long long>(result)));
    return result;
}

Uint64 SDL_GetPerformanceFrequency(void)
{
    SPY_REAL(SDL_GetPerformanceFrequency);
    const Uint64 result = real();
    Record(Format("SDL_GetPerformanceFrequency() = %llu", static_cast<unsigned long long>(result)));
    return result;
}

#if defined(SDL_SPY_PRELOADED)
// The connection SDL's wayland driver holds, closed as SDL_Quit lets it go: the program's
// own wl_display_disconnect passes the call on to here, and this to libwayland-client.
// Only in the preloaded spy: linked into a test, it would clash with the program's own.
struct wl_display;
void wl_display_disconnect(wl_display* display)
{
    SPY_REAL(wl_display_disconnect);
    real(display);
    Record("wl_display_disconnect()");
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer nothing is unloaded: a leak report can then name the library that
// leaked, and the suppressions can match it (Mesa's drivers come and go with SDL's GL).
int dlclose(void* /*handle*/)
{
    return 0;
}
#endif

} // extern "C"
