// The demo's built-in picture, made in code: colour gradients, hard shapes, fine detail, and
// areas of partial and zero alpha, the things a mosaic shows best and worst.
#pragma once

#include <memory>

#include "emulator/World.h"

namespace zm::cli {

// A world of depth (8, 16 or 32); in float it holds the picture as it was made.
std::unique_ptr<World> DemoPicture(int width, int height, int depth);

}  // namespace zm::cli
