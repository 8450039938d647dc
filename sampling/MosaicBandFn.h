// The band callback handed to the host's iterate_generic, one per pixel type.
#pragma once

#include "AE_Effect.h"
#include "sampling/MosaicBand.h"
#include "sampling/MosaicJob.h"

// refcon is the frame's MosaicJob and i the band. Runs on a host thread, so nothing may be
// thrown out of it: a band that cannot allocate its sums reports PF_Err_OUT_OF_MEMORY, and
// the caller reruns every band on its own thread.
template <class Pixel>
PF_Err MosaicBandFn(void* refcon, A_long, A_long i, A_long)
{
    try {
        MosaicBand<Pixel>(*static_cast<const MosaicJob*>(refcon), i);
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}
