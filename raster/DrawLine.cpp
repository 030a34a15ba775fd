#include "raster/DrawLine.h"

#include "display/CScreen.h"
#include "raster/CLineStepper.h"

void DrawLine(int x0, int y0, int x1, int y1, CColor color)
{
    CLineStepper line(x0, y0, x1, y1);
    line.ClipMajorAxis(g_screen.width, g_screen.height);
    line.Walk([color](int x, int y) { g_screen.SetPixel(x, y, color); });
}
