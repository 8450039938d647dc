/*
 * Lays pictures out in a grid, row by row, each cell a thumbnail with its label centred below. The
 * sheet is composed in float RGBA: filled with dark grey, then for each entry the picture is
 * converted, scaled and pasted, and its label drawn. The finished sheet becomes an 8-bit world at
 * the end.
 */
#include "cli/pictures/ContactSheet.h"

#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>

#include "cli/pictures/PictureWorld.h"
#include "cli/pictures/PixelFont.h"

namespace zm::cli {

namespace {

using OIIO::ImageBuf;
namespace IBA = OIIO::ImageBufAlgo;

constexpr int kMargin = 10;
constexpr int kLabelScale = 2;
// Text starts 6 pixels below the thumbnail, which leaves 4 of these 10 beneath it.
constexpr int kLabelHeight = kGlyphHeight * kLabelScale + 10;
constexpr int kChecker = 8;

// The picture scaled to fit width x height, each thumbnail pixel the mean of the picture under
// it weighted by alpha, over a checkerboard that keeps to the sheet's squares.
void DrawThumbnail(ImageBuf& sheet, const ImageBuf& picture, int left, int top, int width, int height) {
    const OIIO::ImageSpec& size = picture.spec();
    const double scale =
        std::min(static_cast<double>(width) / size.width, static_cast<double>(height) / size.height);
    // Rounded to the nearest pixel but at least 1: a 1000 x 2 picture in a 100 x 100 box has scale
    // 0.1 and height 0.2, which would round to 0.
    const int w = std::max(1, static_cast<int>(size.width * scale + 0.5));
    const int h = std::max(1, static_cast<int>(size.height * scale + 0.5));
    left += (width - w) / 2;
    top += (height - h) / 2;
    // Premultiplied before averaging, so that the colour of transparent pixels does not bleed into
    // the mean; compositing over the checkerboard needs it too.
    const ImageBuf premultiplied = IBA::premult(IBA::clamp(picture, 0.0f, 1.0f));
    const ImageBuf thumbnail = IBA::resize(premultiplied, "box", 0.0f, OIIO::ROI(0, w, 0, h, 0, 1, 0, 4));
    const ImageBuf checker =
        IBA::checker(kChecker, kChecker, 1, {0.58f, 0.58f, 0.58f, 1.0f}, {0.42f, 0.42f, 0.42f, 1.0f}, -left,
                     -top, 0, OIIO::ROI(0, w, 0, h, 0, 1, 0, 4));
    IBA::paste(sheet, left, top, 0, 0, IBA::over(thumbnail, checker));
}

}  // namespace

std::unique_ptr<World> ContactSheet(const std::vector<SheetEntry>& entries, int columns, int thumbWidth,
                                    int thumbHeight) {
    // Rounded up: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows. columns must be above 0.
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    const int cellWidth = thumbWidth + kMargin, cellHeight = thumbHeight + kLabelHeight + kMargin;
    ImageBuf sheet(OIIO::ImageSpec(columns * cellWidth + kMargin, rows * cellHeight + kMargin, 4,
                                   OIIO::TypeDesc::FLOAT));
    IBA::fill(sheet, {0.12f, 0.12f, 0.12f, 1.0f});
    const float ink[3] = {0.92f, 0.92f, 0.92f};
    for (size_t i = 0; i < entries.size(); ++i) {
        const int left = kMargin + static_cast<int>(i % columns) * cellWidth;
        const int top = kMargin + static_cast<int>(i / columns) * cellHeight;
        DrawThumbnail(sheet, FromWorld(*entries[i].picture, kRgbaOfHost, OIIO::TypeDesc::FLOAT), left, top,
                      thumbWidth, thumbHeight);
        const std::string& label = entries[i].label;
        // A label too wide at double size is drawn at single size; one still too wide starts at
        // the cell's left edge.
        const int scale = TextWidth(label, kLabelScale) <= thumbWidth ? kLabelScale : 1;
        const int labelX = left + std::max(0, (thumbWidth - TextWidth(label, scale)) / 2);
        DrawText(sheet, labelX, top + thumbHeight + 6, label, scale, ink);
    }
    return ToWorld(sheet, kHostOfRgba, 8);
}

}  // namespace zm::cli
