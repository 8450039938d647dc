// The two ways the host renders a frame through the effect: the classic Render command, and
// the SmartFX pair of Smart Pre-Render and Smart Render, tile by tile.
#pragma once

#include "emulator/Render.h"

namespace zm {

// Everything the host knows about one frame to render.
struct FrameJob {
    Host& host;
    const ParamValues& values;
    TimeBase time;
    A_long width;  // the layer at full resolution
    A_long height;
    const World& layer;  // the layer at the render's resolution
    const RenderOptions& options;
};

// The in_data every command of the frame sees, then the test's own changes.
void PrepareInData(const FrameJob& job, Checkouts& checkouts, PF_InData& in);

// Each fills the render's output, output rectangle, commands and error.
void RenderClassic(const FrameJob& job, FrameRender& render);
void RenderSmart(const FrameJob& job, FrameRender& render);

}  // namespace zm
