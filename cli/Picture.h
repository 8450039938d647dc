// What a picture file held besides its pixels, carried from the file read to the file written
// so that the output is written the same way.
#pragma once

#include <OpenImageIO/imageio.h>

#include <string>
#include <vector>

namespace zm::cli {

struct Picture {
    int width = 0;
    int height = 0;
    // The file's channel data type, whether it had an alpha channel and whether its colour
    // was one grey channel.
    OIIO::TypeDesc format = OIIO::TypeDesc::UINT8;
    bool hasAlpha = true;
    bool gray = false;
    // The file's metadata, carried to the output; and what of the file is not rendered.
    OIIO::ImageSpec source;
    std::vector<std::string> notes;
};

// The host depth (8, 16 or 32) that holds a file's channels without loss: 8-bit files at
// 8, 16-bit at 16, anything else at 32.
int NaturalDepth(OIIO::TypeDesc format);

}  // namespace zm::cli
