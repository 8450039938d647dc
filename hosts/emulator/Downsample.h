// The resolution a host renders at: a rational factor on each axis, and the layer as the host
// hands it to the effect at those factors.
#pragma once

#include <memory>
#include <string>

#include "AE_Effect.h"
#include "emulator/World.h"

namespace zm {

// x and y each num/den with 1 <= num <= den: full size, half (1/2), a custom resolution such
// as 2/3, unequal on the two axes. A whole N means 1/N on both axes.
struct DownsampleFactors {
    PF_RationalScale x{1, 1};
    PF_RationalScale y{1, 1};

    DownsampleFactors() = default;
    DownsampleFactors(int n) : x{1, static_cast<A_u_long>(n)}, y{1, static_cast<A_u_long>(n)} {}
    DownsampleFactors(PF_RationalScale fx, PF_RationalScale fy) : x(fx), y(fy) {}

    bool full() const { return x.num == 1 && x.den == 1 && y.num == 1 && y.den == 1; }
};

// Throws std::invalid_argument naming the factor that is not num/den with 1 <= num <= den.
void CheckFactors(const DownsampleFactors& factors);

// "1/2x1/3", or "1/2" for a factor used on both axes.
std::string FactorsText(const DownsampleFactors& factors);

// A size at a factor, rounded as the effect rounds it: num x size / den + 0.5 truncated, at
// least 1.
A_long ReducedSize(A_long size, PF_RationalScale factor);

// The layer the host hands the effect at these factors, of ReducedSize on each axis: each
// pixel the mean of the layer's pixels whose centres fall in its footprint, which at 1/N is
// its N x N block cut short at the right and bottom edges. A layer without pixels gives
// transparent black. The result is made from worlds, and its rows are filtered on their threads.
std::unique_ptr<World> Downsample(const World& layer, const DownsampleFactors& factors,
                                  const WorldSource& worlds = {});

}  // namespace zm
