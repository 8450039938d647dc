// Looking up a tile's entry in the tile colour table.
#pragma once

#include <cstdint>

#include "grid/CellAddress.h"
#include "grid/GridInfo.h"
#include "sampling/MosaicColor.h"

// The table entry of a cell, or null when the cell lies outside the lattice window the table
// holds. The offsets are formed in 64 bits so that a cell far outside the window can never
// wrap around into it.
inline const MosaicColor* FindCell(const GridInfo& grid, const CellAddress& address)
{
    const int64_t dc = static_cast<int64_t>(address.column) - grid.latMinU;
    const int64_t dr = static_cast<int64_t>(address.row) - grid.latMinV;
    if (dc < 0 || dc >= grid.latCols || dr < 0 || dr >= grid.latRows) {
        return nullptr;
    }
    const int64_t index = (dr * grid.latCols + dc) * grid.cellsPerSite + address.sub;
    if (index < 0) {
        return nullptr;
    }
    return grid.cells + index;
}
