// The headers of picture files whose libraries allocate what a header claims before they find
// it false or too large, read here without trusting them: OpenEXR (its attributes, its channel
// list and the chunks it decodes), JPEG 2000 (the image and tile sizes of its codestream) and
// PNG (its chunks), GIF (its screen). A header of a few bytes may otherwise take gigabytes inside the
// library.
#pragma once

#include <cstddef>
#include <string>

namespace zm::cli {

// Throws std::runtime_error naming path when the regular file at path of size bytes is one of
// those formats (by its first bytes, as the libraries know them) and its header runs past the
// file's end, cannot be read, claims a picture larger than the host's largest world, or would
// take the library more than budget bytes to decode.
void CheckPictureHeaders(const std::string& path, long long size, size_t budget);

}  // namespace zm::cli
