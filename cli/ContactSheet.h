// A contact sheet: pictures side by side as labelled thumbnails over a checkerboard, which
// shows where they are transparent.
#pragma once

#include <string>
#include <vector>

#include "cli/Picture.h"

namespace zm::cli {

struct SheetEntry {
    std::string label;
    const Picture* picture;
};

// Thumbnails of thumbWidth x thumbHeight (pictures are scaled to fit), columns per row.
Picture ContactSheet(const std::vector<SheetEntry>& entries, int columns, int thumbWidth, int thumbHeight);

}  // namespace zm::cli
