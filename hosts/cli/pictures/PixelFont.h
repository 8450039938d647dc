// A 5 x 7 pixel font for the labels of the contact sheet: capitals, digits and a few signs,
// so that no font files are needed.
#pragma once

#include <OpenImageIO/imagebuf.h>

#include <string>

namespace zm::cli {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Draws text (lower case shown as capitals; unknown characters as blanks) with its top-left
// corner at x, y, each font pixel scale x scale picture pixels, in an opaque colour.
void DrawText(OIIO::ImageBuf& picture, int x, int y, const std::string& text, int scale,
              const float colour[3]);

// Width in picture pixels of text drawn at scale.
int TextWidth(const std::string& text, int scale);

}  // namespace zm::cli
