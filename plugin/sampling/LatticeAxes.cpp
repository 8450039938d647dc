/*
 * Tabulates the lattice coordinates by one call per column and one per row, so the cost grows with
 * width plus height, not their product.
 */
#include "sampling/LatticeAxes.h"

#include "grid/Lattice.h"
#include "grid/LatticeFacts.h"

LatticeAxes MeasureLatticeAxes(const GridInfo& grid, int32_t left, int32_t top, int32_t right,
                               int32_t bottom) {
    LatticeAxes axes;
    if (!LatticeAxesHold(grid) || right <= left || bottom <= top) {
        return axes;
    }
    axes.left = left;
    axes.top = top;
    // Subtracting in 64 bits keeps a span wider than int32_t from overflowing; left -3 and right 5
    // give 8 entries, k = 0 being column -3.
    axes.u.resize(static_cast<size_t>(static_cast<int64_t>(right) - left));
    axes.v.resize(static_cast<size_t>(static_cast<int64_t>(bottom) - top));
    for (size_t k = 0; k < axes.u.size(); ++k) {
        axes.u[k] = LatticeUOfColumn(grid, static_cast<int32_t>(left + static_cast<int64_t>(k)));
    }
    for (size_t k = 0; k < axes.v.size(); ++k) {
        axes.v[k] = LatticeVOfRow(grid, static_cast<int32_t>(top + static_cast<int64_t>(k)));
    }
    return axes;
}
