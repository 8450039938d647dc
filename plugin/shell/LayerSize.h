// The layer's size at the render's resolution, and the time step the effect asks the host
// for: the rules Smart Pre-Render clips by and Smart Render places the layer by, so that the
// rectangle granted there and the layer rectangle here agree.
#pragma once

#include "AE_Effect.h"

struct LayerSize {
    A_long width;
    A_long height;
};

// width x num / den + 0.5, truncated, per axis, with den raised to 1 and the size to 1.
LayerSize DownsampledLayerSize(const PF_InData* in_data);

// time_step of in_data, raised to 1.
A_long CheckoutTimeStep(const PF_InData* in_data);
