// Drawing one frame once a render command has what its path needs: the frame placed on the
// grid, the tile colour table sampled and every output pixel shaded.
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "grid/GridInfo.h"

// Where one render's buffers lie, in pixels of the layer at the render's resolution.
struct FramePlacement {
    int64_t bufferLeft;  // the layer pixel under the output buffer's pixel (0, 0)
    int64_t bufferTop;
    int64_t requestLeft;  // how far the buffer moves the grid beyond the output origin: the
    int64_t requestTop;   // corner of the request it holds, 0 where the origin is that corner
    int64_t layerWidth;   // the whole layer
    int64_t layerHeight;
    PF_EffectWorld* input;  // the world sampled; null: nothing is read
    PF_LRect inputArea;     // the layer pixels it holds from its pixel (0, 0), up to its size
};

// Places the frame on grid, built by BuildGridInfo for the frame, then fills the tile colour
// table and shades every pixel of output, the host iterating over iterated; the output's depth
// is asked of the host once, for both. Returns the pixel iteration's result; a failure below
// is thrown as the host's error.
PF_Err DrawFrame(PF_InData* in_data, GridInfo& grid, const FramePlacement& place, PF_LayerDef* output,
                 PF_LayerDef* iterated);
