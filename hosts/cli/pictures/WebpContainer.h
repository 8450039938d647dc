// The RIFF container of WebP files, for what OpenImageIO's WebP reader and writer leave out:
// whether the picture is stored losslessly, and its colour profile.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zm::cli {

// What a WebP file says besides its picture; nothing for bytes that are not a whole WebP file.
struct WebpFacts {
    bool lossless = false;               // a VP8L picture, not a VP8 one
    std::vector<unsigned char> profile;  // the ICCP chunk, empty for none
};
std::optional<WebpFacts> ReadWebpFacts(std::span<const unsigned char> file);

// The WebP file webp of a picture of width x height (with alpha or not) with the colour profile
// added, in the extended form that holds one; webp unchanged when it is not a whole WebP file.
std::vector<unsigned char> WithWebpProfile(const std::vector<unsigned char>& webp, int width, int height,
                                           bool alpha, std::span<const unsigned char> profile);

}  // namespace zm::cli
