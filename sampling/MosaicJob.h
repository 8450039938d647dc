// What every band of one frame's sampling reads: the grid, the table being filled, the
// pixels Average sampling looks at, and the row coordinate along the output buffer.
#pragma once

#include <cstdint>

#include "grid/GridInfo.h"
#include "sampling/MosaicColor.h"

struct MosaicJob {
    const GridInfo* info;
    MosaicColor* cells;  // entry 0 of the table being filled
    int32_t left;        // the visit rectangle in output-buffer pixels; right and bottom
    int32_t top;         // exclusive, possibly empty
    int32_t right;
    int32_t bottom;
    int32_t bandCount;   // min(latRows, 64), never below 5
    double rowOrigin;    // row coordinate of the output-buffer point (0, 0)
    double rowStepX;     // change of the row coordinate one pixel to the right
    double rowStepY;     // change of the row coordinate one pixel down
};
