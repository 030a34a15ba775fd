#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/CColor.h"

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Segment {
    int x0, y0, x1, y1;
};

// Pixels side by side in one row: offset is the leftmost.
struct Span {
    std::uint32_t offset;
    std::uint32_t length;
};

// A fixed-seed batch of segments inside the 640x480 frame, all drawn in one colour.
struct Workload {
    std::string name;
    std::vector<Segment> segments;
    // Every pixel of the batch as a frame offset, segment after segment, each from start to
    // end; the same pixels as the first offset and the steps from one to the next; and as
    // the spans of each segment. The floors store these.
    std::vector<std::uint32_t> offsets;
    std::vector<std::int32_t> steps;
    std::vector<Span> spans;
    long long pixels = 0;
};

const std::vector<Workload>& Workloads();

// A 640x480 ARGB8888 frame, written when made so that no page fault is measured.
struct Frame {
    std::vector<CColor> pixels =
        std::vector<CColor>(std::size_t(kWidth) * kHeight, CColor(0, 0, 0, 0));
    // Points g_screen at this frame; DrawLine and Clear need nothing else of it.
    void UseAsScreen();
};

// How many pixels of a 640x480 ARGB8888 picture differ from the words wanted(offset).
template <class Wanted>
long long Differences(const void* pixels, int pitchBytes, Wanted wanted);
// How many differ from what the floor draws for the workload into a frame of zeros.
long long Differences(const Workload& workload, const void* pixels, int pitchBytes);

constexpr CColor kInk(0x12, 0x34, 0x56, 0xFF);

// The floors' fills, written for speed alone with the widest stores the processor has:
// each span of words, and count words from first on.
void FloorFillSpans(std::uint32_t* words, const std::vector<Span>& spans, std::uint32_t word);
void FloorFill(std::uint32_t* first, std::size_t count, std::uint32_t word);

template <class Wanted>
long long Differences(const void* pixels, int pitchBytes, Wanted wanted)
{
    long long differing = 0;
    std::vector<std::uint32_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(row.data(), static_cast<const char*>(pixels) + std::size_t(y) * pitchBytes,
                    row.size() * 4);
        for (int x = 0; x < kWidth; ++x) {
            differing += row[x] != wanted(std::uint32_t(x + y * kWidth));
        }
    }
    return differing;
}
