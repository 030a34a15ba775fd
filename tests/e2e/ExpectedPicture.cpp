/*
 * Builds a picture of one colour, black (0xFF000000), with nothing drawn over it.
 */
#include "ExpectedPicture.h"

Image ExpectedPicture()
{
    return Image(640, 480, 0xFF000000);
}
