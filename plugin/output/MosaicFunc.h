// The per-pixel functions the host's iteration suites call for every output pixel, one per
// depth. refcon is the frame's PixelPass; in is never read; only *out is written, and not at
// all when refcon is null. Each returns 0.
#pragma once

#include "AE_Effect.h"

PF_Err MosaicFunc8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
PF_Err MosaicFunc16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out);
PF_Err MosaicFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out);
