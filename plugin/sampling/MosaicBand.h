// Sampling one band of lattice rows into the tile colour table, at any of the three depths,
// and the band callback handed to the host's iterate_generic.
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "grid/PopupValues.h"
#include "sampling/AverageSampling.h"
#include "sampling/CenterSampling.h"
#include "sampling/MosaicJob.h"

// Writes only the band's own run of entries, the same values every time it runs with the
// same job, then does the job's follow-up for the band. Throws std::bad_alloc when Average
// sampling cannot have its sums.
template <class Pixel>
void MosaicBand(const MosaicJob& job, int32_t band) {
    const BandRows rows = BandRowsOf(job, band);
    if (rows.end > rows.start) {
        if (job.info->sampleMode == SAMPLE_CENTER) {
            CenterSampling<Pixel>(job, rows);
        } else {
            AverageSampling<Pixel>(job, rows);
        }
    }
    if (job.followUp.band != nullptr) {
        job.followUp.band(job.followUp.context, job, band);
    }
}

// refcon is the frame's MosaicJob and i the band. Runs on a host thread, so nothing may be
// thrown out of it: a band that cannot allocate its sums reports PF_Err_OUT_OF_MEMORY, and
// the caller reruns every band on its own thread.
template <class Pixel>
PF_Err MosaicBandFn(void* refcon, A_long, A_long i, A_long) {
    try {
        MosaicBand<Pixel>(*static_cast<const MosaicJob*>(refcon), i);
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}
