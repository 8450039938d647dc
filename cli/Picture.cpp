#include "cli/Picture.h"

namespace zm::cli {

int NaturalDepth(OIIO::TypeDesc format) {
    if (format == OIIO::TypeDesc::UINT8) return 8;
    if (format == OIIO::TypeDesc::UINT16) return 16;
    return 32;
}

}  // namespace zm::cli
