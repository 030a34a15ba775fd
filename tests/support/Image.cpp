/*
 * Makes, searches, compares and saves the pictures the tests judge by. Pictures come from SDL's
 * render target, from g_screen or from an enlargement worked out here, all as the same 32-bit
 * words, so they can be compared directly. ShowsEnlargement accepts either neighbour at a tie,
 * while SameImage wants one exact picture and leaves both on disk when they differ.
 */
#include "Image.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "display/CScreen.h"

Image Image::Crop(int x, int y, int w, int h) const
{
    // Nothing is clipped: the rectangle must lie wholly inside this picture, or Row points at the
    // wrong words or past the end.
    Image part(w, h, 0);
    for (int row = 0; row < h; ++row) {
        std::memcpy(&part.At(0, row), Row(x, y + row), std::size_t(w) * 4);
    }
    return part;
}

bool Image::Find(const Image& part, int* x, int* y) const
{
    const auto rowBytes = std::size_t(part.width) * 4;
    // The bounds keep each compared row inside the picture. A part larger than the picture never
    // enters the loops and gives false, with x and y left as they were.
    for (int top = 0; top + part.height <= height; ++top) {
        for (int left = 0; left + part.width <= width; ++left) {
            int row = 0;
            while (row < part.height &&
                   std::memcmp(Row(left, top + row), part.Row(0, row), rowBytes) == 0) {
                ++row;
            }
            if (row == part.height) {
                *x = left;
                *y = top;
                return true;
            }
        }
    }
    return false;
}

void Image::SavePpm(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    for (std::uint32_t word : words) {
        // PPM has no alpha, so 0xFF112233 is written as the bytes 11 22 33. Pictures that differ
        // only in alpha look the same once saved.
        const char rgb[3] = {char(word >> 16), char(word >> 8), char(word)};
        file.write(rgb, 3);
    }
}

Image Enlarged(const Image& picture, int width, int height)
{
    Image enlarged(width, height, 0);
    for (int y = 0; y < height; ++y) {
        // The centre of device row y is at (2y + 1) / 2, doubled here to stay in integers. From 2
        // rows to 3, rows 0, 1 and 2 give 2/6, 6/6 and 10/6, so 0, 1 and 1: a tie goes to the
        // later pixel.
        const auto from =
            int((std::int64_t{2} * y + 1) * picture.height / (std::int64_t{2} * height));
        for (int x = 0; x < width; ++x) {
            const auto column =
                int((std::int64_t{2} * x + 1) * picture.width / (std::int64_t{2} * width));
            enlarged.At(x, y) = picture.At(column, from);
        }
    }
    return enlarged;
}

namespace {

// The picture's pixels, of size pixels, under the centre of device pixel d of size device
// pixels: one, or two where the centre falls on the edge between them.
std::pair<int, int> Under(int d, int size, int device)
{
    // A remainder of 0 means the centre is exactly on an edge. With size 2 and device 3, d = 1
    // gives 6, which 6 divides, so the result is {0, 1}; d = 0 gives 2 and {0, 0}.
    const std::int64_t twice = (std::int64_t{2} * d + 1) * size;
    const auto at = int(twice / (std::int64_t{2} * device));
    return {twice % (std::int64_t{2} * device) == 0 && at > 0 ? at - 1 : at, at};
}

} // namespace

bool ShowsEnlargement(const Image& shown, const Image& picture, int width, int height)
{
    // A wrong size counts as a mismatch and skips the loops, which rely on shown having the wanted
    // size.
    std::size_t wrong = shown.width == width && shown.height == height ? 0 : 1;
    for (int y = 0; y < shown.height && wrong == 0; ++y) {
        const auto rows = Under(y, picture.height, shown.height);
        for (int x = 0; x < shown.width; ++x) {
            const auto columns = Under(x, picture.width, shown.width);
            const std::uint32_t word = shown.At(x, y);
            if (word != picture.At(columns.first, rows.first) &&
                word != picture.At(columns.first, rows.second) &&
                word != picture.At(columns.second, rows.first) &&
                word != picture.At(columns.second, rows.second)) {
                ++wrong;
            }
        }
    }
    return wrong == 0;
}

::testing::AssertionResult NearestEnlargement(const Image& shown, const Image& picture, int width,
                                              int height, const std::string& name)
{
    if (ShowsEnlargement(shown, picture, width, height)) {
        return ::testing::AssertionSuccess();
    }
    // Enlarged takes the second pixel of each pair from Under, which ShowsEnlargement accepts, so
    // a picture refused above always differs here too.
    return SameImage(shown, Enlarged(picture, width, height), name);
}

Image ReadRenderTarget(SDL_Renderer* renderer, int width, int height)
{
    Image image(width, height, 0);
    // ARGB8888 gives the 0xAARRGGBB words of Image, and the pitch is width * 4 because its rows
    // have no padding.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, image.words.data(),
                             width * 4) != 0) {
        ADD_FAILURE() << "SDL_RenderReadPixels: " << SDL_GetError();
    }
    return image;
}

Image FrameBuffer()
{
    Image image(g_screen.width, g_screen.height, 0);
    std::memcpy(image.words.data(), g_screen.pixels, image.words.size() * 4);
    return image;
}

::testing::AssertionResult SameImage(const Image& actual, const Image& expected,
                                     const std::string& name, std::uint32_t mask)
{
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width << "x" << actual.height << ", expected "
               << expected.width << "x" << expected.height;
    }
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < actual.words.size(); ++i) {
        // The count goes up only for words that differ, and first is set only at the first of
        // them.
        if ((actual.words[i] & mask) != (expected.words[i] & mask) && differing++ == 0) {
            first = i;
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    actual.SavePpm(name + "-actual.ppm");
    expected.SavePpm(name + "-expected.ppm");
    // Turns the index back into a position: at width 640, index 1285 is (5, 2).
    const int x = static_cast<int>(first % actual.width);
    const int y = static_cast<int>(first / actual.width);
    // One stream for the words: AssertionResult streams each piece on its own, so a
    // std::hex there would not reach the numbers.
    std::ostringstream words;
    words << std::hex << "0x" << actual.words[first] << " instead of 0x" << expected.words[first];
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ, the first at (" << x << ", " << y
           << "): " << words.str() << "; saved " << name << "-actual.ppm and " << name
           << "-expected.ppm";
}
