// The depth the host renders an effect at, and its conversion of worlds between depths. A
// host renders at the project's depth only an effect that declares it (16 bits with
// PF_OutFlag_DEEP_COLOR_AWARE, float with PF_OutFlag2_FLOAT_COLOR_AWARE); any other effect
// gets the layer at the deepest depth it declares, 8 bits at the least, and its output is
// converted back to the project's depth.
#pragma once

#include <memory>

#include "AE_Effect.h"
#include "emulator/World.h"

namespace zm {

// What Global Setup declared: the gates of everything the host serves the effect.
struct DeclaredFlags {
    PF_OutFlags outFlags = PF_OutFlag_NONE;
    PF_OutFlags2 outFlags2 = PF_OutFlag2_NONE;

    bool deepColor() const { return (outFlags & PF_OutFlag_DEEP_COLOR_AWARE) != 0; }
    bool floatColor() const { return (outFlags2 & PF_OutFlag2_FLOAT_COLOR_AWARE) != 0; }
    bool smartRender() const { return (outFlags2 & PF_OutFlag2_SUPPORTS_SMART_RENDER) != 0; }
    bool threadedRendering() const { return (outFlags2 & PF_OutFlag2_SUPPORTS_THREADED_RENDERING) != 0; }
};

// The format the effect renders a layer of this format at.
PF_PixelFormat RenderFormat(PF_PixelFormat layerFormat, const DeclaredFlags& declared);

// The world's pixels in another format: each channel scaled from a full channel of one depth
// to a full channel of the other and rounded to the nearest step; a float channel going to 8
// or 16 bits is clamped to 0..1 first, and NaN becomes 0.
std::unique_ptr<World> ConvertWorld(const World& from, PF_PixelFormat to, const WorldSource& worlds = {});

}  // namespace zm
