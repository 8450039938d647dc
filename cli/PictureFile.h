// Reading and writing picture files through OpenImageIO. PNG, TIFF and most formats hold
// straight colour; OpenEXR holds premultiplied colour by convention, so it is unpremultiplied
// on reading and premultiplied on writing. Files without alpha read as opaque.
#pragma once

#include <string>

#include "cli/Picture.h"

namespace zm::cli {

// Throws std::runtime_error naming the file when it cannot be opened or read.
Picture ReadPicture(const std::string& path);

// The size and channel format of a picture file without reading its pixels.
struct PictureHeader {
    int width = 0;
    int height = 0;
    OIIO::TypeDesc format;
};
PictureHeader ReadPictureHeader(const std::string& path);

// Writes picture to path in the format that formatPath's extension names (so that a
// temporary file can be written for a final name), at the picture's channel type where the
// format has it; alpha is written only when the picture came with it and the format holds
// it, or when the render left transparent pixels; with the metadata of the file the picture
// came from. Returns a warning when transparent pixels cannot be kept; throws
// std::runtime_error naming formatPath.
std::string WritePicture(const std::string& path, const std::string& formatPath, const Picture& picture);

// Whether OpenImageIO can write a file with this name's extension.
bool IsPictureFileName(const std::string& path);

}  // namespace zm::cli
