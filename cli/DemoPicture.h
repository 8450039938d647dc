// The demo's built-in picture, made in code: colour gradients, hard shapes, fine detail, and
// areas of partial and zero alpha, the things a mosaic shows best and worst.
#pragma once

#include <OpenImageIO/imagebuf.h>

namespace zm::cli {

// Straight RGBA in float.
OIIO::ImageBuf DemoPicture(int width, int height);

}  // namespace zm::cli
