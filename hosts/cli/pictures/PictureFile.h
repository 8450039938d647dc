// Reading and writing picture files through OpenImageIO. PNG, TIFF, Targa, HEIF and WebP
// hold straight colour; OpenEXR, and every other format as OpenImageIO reads it,
// premultiplied colour, which is unpremultiplied on reading and premultiplied on writing.
// Files without alpha read as opaque.
#pragma once

#include <memory>
#include <string>

#include "cli/pictures/Picture.h"
#include "emulator/World.h"

namespace zm::cli {

// The picture at path in a host world of depth (8, 16 or 32), and in like what the file held.
// The world is the picture as it is shown: upright as its orientation says, and its display
// window (OpenEXR's), transparent outside the data window. Throws std::runtime_error naming
// the file when it cannot be opened or read.
std::unique_ptr<World> ReadPicture(const std::string& path, int depth, Picture& like);

// The size (shown, as ReadPicture's world) and channel format of a picture file without
// reading its pixels.
struct PictureHeader {
    int width = 0;
    int height = 0;
    SampleType sample = SampleType::UInt8;
    int channels = 4;
};
PictureHeader ReadPictureHeader(const std::string& path);

// Writes world to path in the format that formatPath's extension names (so that a temporary
// file can be written for a final name), as a file like like: at its channel type where the
// format has it, alpha only when like had it and the format holds it or when the render left
// transparent pixels, with like's metadata and pixel aspect; upright, and with the overscan of
// the input around the display window. Returns a warning when transparent pixels or the
// overscan cannot be kept; throws std::runtime_error naming formatPath. A WebP file like a
// lossless one is encoded by the ffmpeg program, exactly; by OpenImageIO, which is said, where
// ffmpeg or its libwebp encoder is missing.
std::string WritePicture(const std::string& path, const std::string& formatPath, const World& world,
                         const Picture& like);

// Whether OpenImageIO can write a picture file with this name's extension.
bool IsPictureFileName(const std::string& path);

}  // namespace zm::cli
