#include "cli/ContactSheet.h"

#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>
#include <cmath>

#include "cli/PixelFont.h"

namespace zm::cli {

namespace {

constexpr int kMargin = 10;
constexpr int kLabelScale = 2;
constexpr int kLabelHeight = kGlyphHeight * kLabelScale + 10;
constexpr int kChecker = 8;

// The mean of the source pixels under each thumbnail pixel, straight colour weighted by alpha.
void DrawThumbnail(OIIO::ImageBuf& sheet, const OIIO::ImageBuf& image, int left, int top, int width,
                   int height) {
    struct {
        int width, height;
    } picture{image.spec().width, image.spec().height};
    const double scale =
        std::min(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
    const int w = std::max(1, static_cast<int>(picture.width * scale + 0.5));
    const int h = std::max(1, static_cast<int>(picture.height * scale + 0.5));
    left += (width - w) / 2;
    top += (height - h) / 2;
    for (int ty = 0; ty < h; ++ty) {
        const int y0 = ty * picture.height / h, y1 = std::max(y0 + 1, (ty + 1) * picture.height / h);
        for (int tx = 0; tx < w; ++tx) {
            const int x0 = tx * picture.width / w, x1 = std::max(x0 + 1, (tx + 1) * picture.width / w);
            double sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const float* p = static_cast<const float*>(image.pixeladdr(x, y));
                    const double a = std::clamp(p[3], 0.0f, 1.0f);
                    for (int c = 0; c < 3; ++c) sum[c] += std::clamp(p[c], 0.0f, 1.0f) * a;
                    sum[3] += a;
                }
            }
            const double n = static_cast<double>(x1 - x0) * (y1 - y0);
            const int sx = left + tx, sy = top + ty;
            const float checker = ((sx / kChecker + sy / kChecker) % 2) ? 0.42f : 0.58f;
            float* out = static_cast<float*>(sheet.pixeladdr(sx, sy));
            const double alpha = sum[3] / n;
            for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / n + checker * (1.0 - alpha));
            out[3] = 1.0f;
        }
    }
}

}  // namespace

OIIO::ImageBuf ContactSheet(const std::vector<SheetEntry>& entries, int columns, int thumbWidth,
                            int thumbHeight) {
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    const int cellWidth = thumbWidth + kMargin, cellHeight = thumbHeight + kLabelHeight + kMargin;
    OIIO::ImageBuf sheet(OIIO::ImageSpec(columns * cellWidth + kMargin, rows * cellHeight + kMargin, 4,
                                         OIIO::TypeDesc::FLOAT));
    OIIO::ImageBufAlgo::fill(sheet, {0.12f, 0.12f, 0.12f, 1.0f});
    const float ink[3] = {0.92f, 0.92f, 0.92f};
    for (size_t i = 0; i < entries.size(); ++i) {
        const int left = kMargin + static_cast<int>(i % columns) * cellWidth;
        const int top = kMargin + static_cast<int>(i / columns) * cellHeight;
        DrawThumbnail(sheet, *entries[i].picture, left, top, thumbWidth, thumbHeight);
        const std::string& label = entries[i].label;
        const int scale = TextWidth(label, kLabelScale) <= thumbWidth ? kLabelScale : 1;
        const int labelX = left + std::max(0, (thumbWidth - TextWidth(label, scale)) / 2);
        DrawText(sheet, labelX, top + thumbHeight + 6, label, scale, ink);
    }
    return sheet;
}

}  // namespace zm::cli
