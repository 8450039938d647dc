// A picture as zmosaic holds it between a file and the host: straight (not premultiplied)
// RGBA in float, integer files scaled to 0..1, with what the file held so that it can be
// written back the same way.
#pragma once

#include <OpenImageIO/imageio.h>

#include <string>
#include <vector>

namespace zm::cli {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // width x height x 4, rows top to bottom, straight colour

    // What the file held: its channel data type, whether it had an alpha channel and
    // whether its colour was one grey channel.
    OIIO::TypeDesc format = OIIO::TypeDesc::UINT8;
    bool hasAlpha = true;
    bool gray = false;
    // The file's metadata, carried to the output; and what of the file is not rendered.
    OIIO::ImageSpec source;
    std::vector<std::string> notes;

    float* Pixel(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const float* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// A picture of the size, every channel zero, with the file description of like.
Picture BlankLike(const Picture& like, int width, int height);

// The host depth (8, 16 or 32) that holds a file's channels without loss: 8-bit files at
// 8, 16-bit at 16, anything else at 32.
int NaturalDepth(OIIO::TypeDesc format);

}  // namespace zm::cli
