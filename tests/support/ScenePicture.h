#pragma once

#include <cstdint>

#include "Image.h"

// The program's ten segments, as the test knows them: two diamonds in the top-left corner,
// each drawn clockwise from its left corner and crossed by a yellow line.
struct SceneSegment {
    int x0, y0, x1, y1;
    std::uint32_t argb;
};
extern const SceneSegment kSceneSegments[10];

// The 640x480 picture the program must show, worked out from the segments with the
// closed form of the line rule: opaque black, later segments over earlier ones.
Image ScenePicture();
