#pragma once

#include "display/CColor.h"

// Draws the segment from (x0, y0) to (x1, y1) into g_screen's frame buffer with
// Bresenham's rule, both end points included, writing rather than blending. Any int end
// points are safe: only the pixels inside the frame are drawn.
void DrawLine(int x0, int y0, int x1, int y1, CColor color);
