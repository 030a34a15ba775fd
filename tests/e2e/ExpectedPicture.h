#pragma once

#include "Image.h"

// The 640x480 picture the program must show, worked out by the test on its own.
Image ExpectedPicture();
