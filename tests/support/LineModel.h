#pragma once

#include <climits>
#include <ostream>
#include <vector>

struct Point {
    int x;
    int y;
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
};

inline std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

// A box of pixels, both corners included.
struct Box {
    long long left = INT_MIN;
    long long top = INT_MIN;
    long long right = INT_MAX;
    long long bottom = INT_MAX;
};

// The pixels of the segment from (x0, y0) to (x1, y1) that lie inside box, in order from
// the start point, from the closed form of the line rule: the pixel at major offset i has
// minor offset floor((2·i·minor + major) / (2·major)) towards the end point. Only the
// major offsets inside the box are visited, so far-away end points cost nothing.
std::vector<Point> ModelLine(int x0, int y0, int x1, int y1, Box box = {});

// The whole segment's pixel count: max(|dx|, |dy|) + 1, or none for a single point.
long long ModelLength(int x0, int y0, int x1, int y1);
