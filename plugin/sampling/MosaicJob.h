// The records of one frame's sampling: what every band reads (the grid, the table being
// filled, the pixels Average sampling looks at, the row coordinate along the output buffer,
// and the frame's axes where it has them), which table rows a band holds, and the running sum
// of an entry while a band averages its tiles.
#pragma once

#include <cstdint>

#include "grid/GridInfo.h"
#include "sampling/BandFollowUp.h"
#include "sampling/LatticeAxes.h"
#include "sampling/MosaicColor.h"
#include "sampling/Shortcuts.h"

struct MosaicJob {
    const GridInfo* info;
    MosaicColor* cells;  // entry 0 of the table being filled
    int32_t left;        // the visit rectangle in output-buffer pixels; right and bottom
    int32_t top;         // exclusive, possibly empty
    int32_t right;
    int32_t bottom;
    int32_t bandCount;  // min(latRows, 64), never below 5
    double rowOrigin;   // row coordinate of the output-buffer point (0, 0)
    double rowStepX;    // change of the row coordinate one pixel to the right
    double rowStepY;    // change of the row coordinate one pixel down
    Shortcuts shortcuts = Shortcuts::On;
    SamplingShortcuts sampling;         // which of Average sampling's walks, with the shortcuts on
    const LatticeAxes* axes = nullptr;  // over the visit rectangle and the output; null for none
    BandFollowUp followUp;              // the layer above's share of every band
};

// The bands split the rows as evenly as 32-bit integer division allows, in order, each at least
// one row while latRows >= bandCount.
struct BandRows {
    int32_t start;   // first table row of the band
    int32_t end;     // one past its last row
    int32_t stride;  // table entries per row
};

inline BandRows BandRowsOf(const MosaicJob& job, int32_t band) {
    const GridInfo& info = *job.info;
    return BandRows{info.latRows * band / job.bandCount, info.latRows * (band + 1) / job.bandCount,
                    info.latCols * info.cellsPerSite};
}

// Aligned to 16 bytes, so that no pair of its doubles the compiler adds together lies across
// two cache lines: a pixel adds to the sums its last pixel stored, and the store is forwarded to
// the load only when neither crosses a line.
struct alignas(16) MosaicSum {
    double sumRed;    // red x alpha over the samples
    double sumGreen;  // green x alpha
    double sumBlue;   // blue x alpha
    double sumAlpha;
    int32_t count;  // samples, transparent ones included
};
