#pragma once

// Draws the picture into g_screen's frame buffer.
void DrawScene();
