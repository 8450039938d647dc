#include "cli/Picture.h"

namespace zm::cli {

Picture BlankLike(const Picture& like, int width, int height) {
    Picture blank;
    blank.width = width;
    blank.height = height;
    blank.rgba.assign(static_cast<size_t>(width) * height * 4, 0.0f);
    blank.format = like.format;
    blank.hasAlpha = like.hasAlpha;
    blank.gray = like.gray;
    blank.source = like.source;
    return blank;
}

int NaturalDepth(OIIO::TypeDesc format) {
    if (format == OIIO::TypeDesc::UINT8) return 8;
    if (format == OIIO::TypeDesc::UINT16) return 16;
    return 32;
}

}  // namespace zm::cli
