// Sampling one band of lattice rows into the tile colour table, at any of the three depths.
#pragma once

#include <cstdint>

#include "grid/PopupValues.h"
#include "sampling/AverageSampling.h"
#include "sampling/BandRows.h"
#include "sampling/CenterSampling.h"
#include "sampling/MosaicJob.h"

// Writes only the band's own run of entries, the same values every time it runs with the
// same job. Throws std::bad_alloc when Average sampling cannot have its sums.
template <class Pixel>
void MosaicBand(const MosaicJob& job, int32_t band)
{
    const BandRows rows = BandRowsOf(job, band);
    if (rows.end <= rows.start) {
        return;
    }
    if (job.info->sampleMode == SAMPLE_CENTER) {
        CenterSampling<Pixel>(job, rows);
    } else {
        AverageSampling<Pixel>(job, rows);
    }
}
