// A contact sheet: pictures side by side as labelled thumbnails over a checkerboard, which
// shows where they are transparent.
#pragma once

#include <OpenImageIO/imagebuf.h>

#include <string>
#include <vector>

namespace zm::cli {

struct SheetEntry {
    std::string label;
    const OIIO::ImageBuf* picture;  // straight RGBA
};

// Thumbnails of thumbWidth x thumbHeight (pictures are scaled to fit), columns per row; an
// opaque RGBA picture.
OIIO::ImageBuf ContactSheet(const std::vector<SheetEntry>& entries, int columns, int thumbWidth,
                            int thumbHeight);

}  // namespace zm::cli
