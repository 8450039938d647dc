// The running sum of one table entry while a band averages its tiles.
#pragma once

#include <cstdint>

struct MosaicSum {
    double sumRed;    // red x alpha over the samples
    double sumGreen;  // green x alpha
    double sumBlue;   // blue x alpha
    double sumAlpha;
    int32_t count;    // samples, transparent ones included
};
