/*
 * Lends g_screen a buffer of the test's own for as long as a TestFrame lives. Pixels sit between
 * two runs of guard words, so writes just before or after the buffer show up in GuardsIntact.
 * Frames that overlap in time must go in reverse order of creation, since each restores what it
 * found.
 */
#include "TestFrame.h"

#include <algorithm>
#include <cstring>

#include "display/CScreen.h"

namespace {

CColor ColorOf(std::uint32_t word)
{
    CColor color;
    // Copies the bits as they are, so a word survives the trip through CColor and WordOf.
    std::memcpy(static_cast<void*>(&color), &word, sizeof word);
    return color;
}

const CColor kGuardColor = ColorOf(0xDEADBEEF);

} // namespace

TestFrame::TestFrame(int w, int h, std::uint32_t fill)
    : width(w), height(h), words(std::size_t(w) * h + 2 * kGuard, kGuardColor),
      savedPixels(g_screen.pixels), savedWidth(g_screen.width), savedHeight(g_screen.height)
{
    // Overwrites only the middle; both guard runs keep kGuardColor.
    std::fill(words.begin() + kGuard, words.end() - kGuard, ColorOf(fill));
    g_screen.pixels = words.data() + kGuard;
    g_screen.width = w;
    g_screen.height = h;
}

TestFrame::~TestFrame()
{
    g_screen.pixels = savedPixels;
    g_screen.width = savedWidth;
    g_screen.height = savedHeight;
}

std::uint32_t TestFrame::At(int x, int y) const
{
    // Row by row after the guard, with no range check: in a frame 8 wide, (3, 2) is word 4096 +
    // 19.
    return WordOf(words[kGuard + std::size_t(y) * width + x]);
}

void TestFrame::Set(int x, int y, std::uint32_t word)
{
    words[kGuard + std::size_t(y) * width + x] = ColorOf(word);
}

bool TestFrame::AllAre(std::uint32_t word) const
{
    return std::all_of(words.begin() + kGuard, words.end() - kGuard,
                       [word](CColor c) { return WordOf(c) == word; });
}

bool TestFrame::GuardsIntact() const
{
    auto isGuard = [](CColor c) { return WordOf(c) == WordOf(kGuardColor); };
    return std::all_of(words.begin(), words.begin() + kGuard, isGuard) &&
           std::all_of(words.end() - kGuard, words.end(), isGuard);
}

Image TestFrame::Picture() const
{
    Image image(width, height, 0);
    std::transform(words.begin() + kGuard, words.end() - kGuard, image.words.begin(), WordOf);
    return image;
}
