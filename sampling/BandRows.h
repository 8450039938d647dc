// Which table rows a band holds: the bands split the rows as evenly as 32-bit integer
// division allows, in order, each at least one row while latRows >= bandCount.
#pragma once

#include <cstdint>

#include "sampling/MosaicJob.h"

struct BandRows {
    int32_t start;   // first table row of the band
    int32_t end;     // one past its last row
    int32_t stride;  // table entries per row
};

inline BandRows BandRowsOf(const MosaicJob& job, int32_t band)
{
    const GridInfo& info = *job.info;
    return BandRows{info.latRows * band / job.bandCount, info.latRows * (band + 1) / job.bandCount,
                    info.latCols * info.cellsPerSite};
}
