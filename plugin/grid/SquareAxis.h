// One axis of a Square tile as seen from a pixel centre: the distance to the nearer of the two
// tile edges across that axis and the side it lies on, and the axis's cell index.
#pragma once

#include <cstdint>

struct SquareSide {
    double dist;   // pixels to the nearer of the two edges
    int32_t step;  // -1 or +1, the side of that edge
};

// The cell index along one axis with its side: what a pixel column or row has in common when
// the grid is not rotated. offset is the axis's share of the cell's table index, the column's
// own or the row's times latCols, and -1 when the cell lies outside the table on this axis.
// deepOffset is offset where the frame has finished pixels and the distance along this axis
// reaches the frame's deepEdge, and -1 elsewhere.
struct SquareAxis {
    int32_t cell;
    SquareSide side;
    int64_t offset;
    int64_t deepOffset = -1;
};
