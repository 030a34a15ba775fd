/*
 * Turns an XWD window dump into an Image of opaque ARGB pixels in the colours the screen shows.
 * InstalledColours asks the server for one table per channel, in the order red, green, blue, and
 * ParseXwd looks each pixel up in those three tables without needing the server. The tables
 * therefore have to describe the same window as the dump.
 */
#include "Xwd.h"

#include <X11/Xlib.h>

#include <stdexcept>

#include "Failure.h"

namespace {

std::uint32_t BigEndian(const unsigned char* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters. The
    // casts come before the shifts to keep a high first byte out of a signed int.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The position of the mask's lowest set bit: 8 for 0xFF00. An empty mask gives 0 instead of
// looping forever.
int Shift(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1U) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

std::uint32_t ChannelColours::Of(std::uint32_t pixel) const
{
    // With mask 0x07E0, pixel 0xFFFF gives 0x07E0 >> 5 = 63, the index into shown.
    const std::uint32_t value = (pixel & mask) >> Shift(mask);
    return value < shown.size() ? shown[value] : 0;
}

std::vector<ChannelColours> InstalledColours(Display* display, Window window)
{
    XWindowAttributes attributes{};
    // A window can go while it is captured, as a failing program's does.
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.visual == nullptr) {
        // The code below dereferences the visual, so it relies on Fail not returning.
        Fail("the window is gone");
    }
    int count = 0;
    Colormap* installed = XListInstalledColormaps(display, window, &count);
    const Colormap colormap =
        installed != nullptr && count > 0 ? installed[0] : attributes.colormap;
    if (installed != nullptr) {
        XFree(installed);
    }
    const unsigned long masks[3] = {attributes.visual->red_mask, attributes.visual->green_mask,
                                    attributes.visual->blue_mask};
    std::vector<ChannelColours> channels(3);
    for (int c = 0; c < 3; ++c) {
        channels[c].mask = std::uint32_t(masks[c]);
        // Mask 0xF800 shifts down to 31, so the channel has 32 values. This needs the mask's bits
        // to be contiguous.
        const std::uint32_t values = (channels[c].mask >> Shift(channels[c].mask)) + 1;
        std::vector<XColor> colours(values);
        for (std::uint32_t v = 0; v < values; ++v) {
            // The other channels' bits stay 0, and only this channel's component of the answer is
            // used below.
            colours[v].pixel = v << Shift(channels[c].mask);
        }
        XQueryColors(display, colormap, colours.data(), int(values));
        for (const XColor& colour : colours) {
            const unsigned short shown[3] = {colour.red, colour.green, colour.blue};
            // XColor components have 16 bits; the high byte brings them to 0 to 255.
            channels[c].shown.push_back(shown[c] >> 8U);
        }
    }
    return channels;
}

Image ParseXwd(const std::string& file, const std::vector<ChannelColours>& colours)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    // 100 bytes hold 25 header fields of four bytes, so field(19), the last one read, lies within
    // the file.
    if (file.size() < 100) {
        Fail("xwd wrote no image");
    }
    auto field = [&](int i) { return BigEndian(bytes + std::ptrdiff_t{4} * i); };
    const std::uint32_t headerSize = field(0);
    const std::uint32_t format = field(2);
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byteOrder = field(7);
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t colourEntries = field(19);
    // xwd writes three bytes a pixel where windows of other visuals are inside the window
    // (a client in a compositing window manager's frame, on the root, a nested compositor's
    // output): it reads each in its own visual and writes the whole in 24 bits a pixel.
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24 && bitsPerPixel != 16)) {
        Fail("xwd: not a 16, 24 or 32-bit ZPixmap");
    }
    // The pixels follow the header, whose size includes the window's name, and 12 bytes for each
    // colour entry: 107 + 256 * 12 = 3179.
    const std::size_t start = headerSize + std::size_t{colourEntries} * 12;
    if (file.size() < start + std::size_t{bytesPerLine} * height) {
        Fail("xwd: short file");
    }
    const std::size_t size = bitsPerPixel / 8;
    Image image(int(width), int(height), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are bytesPerLine apart, which can exceed width * size where lines are padded.
            const unsigned char* p = bytes + start + std::size_t{y} * bytesPerLine + size * x;
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < size; ++i) {
                // Takes the most significant byte first in either order: 0x1234 stored as 34 12 is
                // read from p[1], then p[0].
                const std::size_t at = byteOrder == LSBFirst ? size - 1 - i : i;
                pixel = pixel << 8 | p[at];
            }
            image.At(int(x), int(y)) = 0xFF000000U | colours[0].Of(pixel) << 16 |
                                       colours[1].Of(pixel) << 8 | colours[2].Of(pixel);
        }
    }
    return image;
}
