#include "shell/LayerSize.h"

#include <cstdint>

namespace {

A_long Scaled(A_long size, PF_RationalScale scale) {
    const double den = scale.den < 1 ? 1.0 : static_cast<double>(scale.den);
    const double scaled = static_cast<double>(scale.num) * static_cast<double>(size) / den + 0.5;
    // A factor far above 1 could leave the 32-bit range; such a layer is as wide as it gets.
    if (scaled >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    const A_long whole = scaled < 1.0 ? 0 : static_cast<A_long>(scaled);
    return whole < 1 ? 1 : whole;
}

}  // namespace

LayerSize DownsampledLayerSize(const PF_InData* in_data) {
    return {Scaled(in_data->width, in_data->downsample_x), Scaled(in_data->height, in_data->downsample_y)};
}

A_long CheckoutTimeStep(const PF_InData* in_data) { return in_data->time_step < 1 ? 1 : in_data->time_step; }
