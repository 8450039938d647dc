// What a picture file held besides its pixels, carried from the file read to the file written
// so that the output is written the same way.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zm::cli {

// The type of a file's channel values.
enum class SampleType { UInt8, Int8, UInt16, Int16, UInt32, Int32, UInt64, Int64, Half, Float, Double };

// The file's own description (colour profile, resolution, display window, attributes, channel
// names, overscan), known only to the picture library.
struct PictureMetadata;

struct Picture {
    int width = 0;
    int height = 0;
    // The file's channel type, whether it had an alpha channel and whether its colour was one
    // grey channel.
    SampleType sample = SampleType::UInt8;
    bool hasAlpha = true;
    bool gray = false;
    // How much wider than tall a pixel is shown.
    double pixelAspect = 1;
    // Whether the file held values beyond 0 to 1 that the depth it was read at clipped.
    bool clipped = false;
    // What reading the file lost, for a warning; empty when nothing.
    std::string warning;
    // The file's metadata, carried to the output (none for a frame of video or a made
    // picture); and what of the file is not rendered.
    std::shared_ptr<const PictureMetadata> metadata;
    std::vector<std::string> notes;
};

// The host depth (8, 16 or 32) that holds a file's channels without loss: 8-bit files at
// 8, 16-bit at 16, anything else at 32.
inline int NaturalDepth(SampleType sample) {
    if (sample == SampleType::UInt8) return 8;
    if (sample == SampleType::UInt16) return 16;
    return 32;
}

}  // namespace zm::cli
