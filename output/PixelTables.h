// The per-frame arrays the per-pixel functions read besides the tile colour table: every
// entry's finished output pixel, and without rotation the column of every output column and
// the row of every output row for Square, u of every output column and v of every output row
// for the other geometries. The render driver owns them beside the table and
// frees them with it; the grid only borrows them.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "grid/GridInfo.h"
#include "grid/SquareAxis.h"
#include "sampling/BandFollowUp.h"

struct PixelTables {
    std::vector<PF_Pixel> finished8;
    std::vector<PF_Pixel16> finished16;
    std::vector<PF_PixelFloat> finished32;
    std::vector<SquareAxis> squareColumns;
    std::vector<SquareAxis> squareRows;
    std::vector<double> latticeU;
    std::vector<double> latticeV;
    PF_PixelFormat format = PF_PixelFormat_ARGB32;  // the output's, once the band pass is sized
};

// The finished pixels at one depth, of a grid or of the tables, which name them alike.
template <class Pixel, class Holder>
auto& FinishedPixels(Holder& holder) {
    if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
        return holder.finished16;
    } else if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
        return holder.finished32;
    } else {
        return holder.finished8;
    }
}

// The arrays filled as the band pass's follow-up, on the host's threads: once the table is
// sized, the arrays the frame can use at the output's depth are sized and the grid pointed at
// them; then every band finishes its own entries and works out its share of the columns and
// rows. A frame whose table is refused gets none, and nor does one rendered without this
// follow-up. Sizing throws std::bad_alloc when the arrays cannot be had.
BandFollowUp PixelTablesFollowUp(PixelTables& tables);
