#include "output/MosaicFunc.h"

#include <type_traits>

#include "grid/CellAddress.h"
#include "grid/GeometryDispatch.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"
#include "output/FindCell.h"
#include "output/PassThrough.h"
#include "output/StorePixel.h"
#include "output/TileShading.h"

namespace {

template <class Pixel>
const Pixel* FinishedPixels(const GridInfo& grid)
{
    if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
        return grid.finished16;
    } else if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
        return grid.finished32;
    } else {
        return grid.finished8;
    }
}

// A pixel deep inside its own tile has nothing blended in and no gap faded over it, so it is
// the own entry's finished pixel; every other pixel is shaded in full.
template <class Pixel, int32_t Geometry>
ZM_ALWAYS_INLINE void TilePixel(const GridInfo& grid, int32_t x, int32_t y, Pixel& out)
{
    const CellHit hit = HitAt<Geometry>(grid, x, y);
    const MosaicColor* own = FindCell(grid, hit.own);
    const Pixel* finished = FinishedPixels<Pixel>(grid);
    if (finished != nullptr && own != nullptr && hit.edgeDist >= grid.deepEdge) {
        out = finished[own - grid.cells];
        return;
    }
    StorePixel(ShadeHit<Geometry>(grid, hit, own), out);
}

template <class Pixel>
PF_Err MosaicPixel(void* refcon, A_long x, A_long y, Pixel* out)
{
    if (refcon == nullptr) {
        return PF_Err_NONE;
    }
    const GridInfo& grid = *static_cast<const GridInfo*>(refcon);
    if (grid.cells == nullptr) {
        StorePixel(PassThrough<Pixel>(grid, x, y), *out);
        return PF_Err_NONE;
    }
    WithGeometry(grid.geometry,
                 [&](auto g) { TilePixel<Pixel, decltype(g)::value>(grid, x, y, *out); });
    return PF_Err_NONE;
}

}  // namespace

ZM_FLATTEN PF_Err MosaicFunc8(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    return MosaicPixel(refcon, x, y, out);
}

ZM_FLATTEN PF_Err MosaicFunc16(void* refcon, A_long x, A_long y, PF_Pixel16*, PF_Pixel16* out)
{
    return MosaicPixel(refcon, x, y, out);
}

ZM_FLATTEN PF_Err MosaicFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat*, PF_PixelFloat* out)
{
    return MosaicPixel(refcon, x, y, out);
}
