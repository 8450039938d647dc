// The pixel format of a world, asked of the host's world suite, which is acquired for this one
// question and released at once.
#pragma once

#include "AE_EffectSuites.h"

// PF_PixelFormat_ARGB32 when there is no basic suite or no world suite.
PF_PixelFormat WorldPixelFormat(const SPBasicSuite* basic, const PF_EffectWorld* world);
