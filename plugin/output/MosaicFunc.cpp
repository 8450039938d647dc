/*
 * Adapts the host's callback signatures to MosaicAt through one template, whose pixel type is
 * deduced from out.
 */
#include "output/MosaicFunc.h"

#include "grid/Inlining.h"
#include "output/MosaicAt.h"
#include "output/PixelPass.h"

namespace {

template <class Pixel>
ZM_ALWAYS_INLINE PF_Err MosaicPixel(void* refcon, A_long x, A_long y, Pixel* out) {
    if (refcon != nullptr) {
        // The void pointer carries no type, so this cast holds only while IteratePixels passes the
        // address of a PixelPass.
        MosaicAt<Pixel>(*static_cast<const PixelPass*>(refcon), x, y, *out);
    }
    return PF_Err_NONE;
}

}  // namespace

PF_Err MosaicFunc8(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out) {
    return MosaicPixel(refcon, x, y, out);
}

PF_Err MosaicFunc16(void* refcon, A_long x, A_long y, PF_Pixel16*, PF_Pixel16* out) {
    return MosaicPixel(refcon, x, y, out);
}

PF_Err MosaicFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat*, PF_PixelFloat* out) {
    return MosaicPixel(refcon, x, y, out);
}
