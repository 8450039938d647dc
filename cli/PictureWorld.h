// Pictures to host worlds and back. 8-bit worlds hold 0..255, 16-bit worlds the host's
// 0..32768 and float worlds the picture's values unclamped; integers are rounded.
#pragma once

#include <memory>

#include "cli/Picture.h"
#include "emulator/World.h"

namespace zm::cli {

// depth is 8, 16 or 32.
std::unique_ptr<World> ToWorld(const Picture& picture, int depth);

// The world's pixels with the file description of like.
Picture FromWorld(const World& world, const Picture& like);

}  // namespace zm::cli
