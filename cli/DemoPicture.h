// The demo's built-in picture, made in code: colour gradients, hard shapes, fine detail, and
// areas of partial and zero alpha, the things a mosaic shows best and worst.
#pragma once

#include "cli/Picture.h"

namespace zm::cli {

Picture DemoPicture(int width, int height);

}  // namespace zm::cli
