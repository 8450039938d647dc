// Work of the layer above that rides on the band pass, so that it runs on the host's threads
// with the bands rather than on the command's thread before or after them.
#pragma once

#include <cstdint>

#include "AE_EffectSuites.h"

struct MosaicJob;

// sized runs on the command's thread once the table is sized and the job complete, before any
// band, with the output's format and size; band runs after band n's entries are final, on the
// thread that ran the band. Both only read the job and the grid and write only the context, a
// record of the layer above: band only its share of it, from the band's own entries, so it
// needs no lock. Both null for no follow-up.
struct BandFollowUp {
    void* context = nullptr;
    void (*sized)(void* context, const MosaicJob& job, PF_PixelFormat format, int32_t width,
                  int32_t height) = nullptr;
    void (*band)(void* context, const MosaicJob& job, int32_t band) = nullptr;
};
