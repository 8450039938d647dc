// A contact sheet: pictures side by side as labelled thumbnails over a checkerboard, which
// shows where they are transparent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/World.h"

namespace zm::cli {

struct SheetEntry {
    std::string label;
    const World* picture;
};

// Thumbnails of thumbWidth x thumbHeight (pictures are scaled to fit), columns per row; an
// opaque 8-bit world.
std::unique_ptr<World> ContactSheet(const std::vector<SheetEntry>& entries, int columns, int thumbWidth,
                                    int thumbHeight);

}  // namespace zm::cli
