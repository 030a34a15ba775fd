#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"
#include "XServer.h"

// What each value of one colour channel shows as, 0 to 255.
struct ChannelColours {
    std::uint32_t mask = 0;
    std::vector<std::uint32_t> shown;

    std::uint32_t Of(std::uint32_t pixel) const;
};

// The colours as the screen shows them: every value of each channel through the colormap
// that the server has installed, which a window manager may have made the window's own.
std::vector<ChannelColours> InstalledColours(_XDisplay* display, XWindow window);

// An XWD file: a big-endian header, the window's name, a colour map, then the pixels, of
// 16, 24 or 32 bits each.
Image ParseXwd(const std::string& file, const std::vector<ChannelColours>& colours);
