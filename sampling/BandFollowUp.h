// Work of the layer above that rides on the band pass, so that it runs on the host's threads
// with the bands rather than on the command's thread before or after them.
#pragma once

#include <cstdint>

#include "AE_EffectSuites.h"
#include "grid/GridInfo.h"

struct MosaicJob;

// sized runs on the command's thread once the table is sized and the job complete, before any
// band, with the output's format and size; band runs after band n's entries are final, on the
// thread that ran the band. band reads only the band's own entries and writes only the band's
// share of arrays the render driver owns beside the table, so it needs no lock. Both null for
// no follow-up.
struct BandFollowUp {
    void* context = nullptr;
    void (*sized)(void* context, GridInfo& info, PF_PixelFormat format, int32_t width,
                  int32_t height) = nullptr;
    void (*band)(void* context, const MosaicJob& job, int32_t band) = nullptr;
};
