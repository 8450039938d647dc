// Smart Pre-Render: the output the effect will give for the host's request, and the input it
// needs for that, the request grown by about two tiles so that edge tiles, and the tiles their
// edges blend in, average whole cells.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "grid/BuildGridInfo.h"
#include "params/ParamTable.h"
#include "shell/Commands.h"
#include "shell/LayerSize.h"
#include "shell/ParamCheckouts.h"

namespace {

// Asked for when the cell size is unknown, or so large that the whole layer is needed anyway.
constexpr A_long WHOLE_LAYER_MARGIN = 100000000;

void DeletePreRenderData(void* pre_render_data) { delete static_cast<PF_LRect*>(pre_render_data); }

// A margin that is not a number (a host handing a zero downsample denominator with a zero
// numerator or cell size) asks for the whole layer, as a large one does.
A_long WholeMargin(double margin) {
    if (!(margin <= 1e8)) return WHOLE_LAYER_MARGIN;
    return static_cast<A_long>(std::ceil(margin));
}

A_long Grow(A_long edge, A_long by, A_long lo, A_long hi) {
    const int64_t moved = static_cast<int64_t>(edge) + by;
    return static_cast<A_long>(std::clamp<int64_t>(moved, lo, hi));
}

}  // namespace

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                      PF_PreRenderExtra* extra) {
    (void)out_data;
    (void)params;
    const LayerSize layer = DownsampledLayerSize(in_data);
    const PF_RenderRequest& asked = extra->input->output_request;
    PF_PreRenderOutput& out = *extra->output;
    out.result_rect = {std::max<A_long>(asked.rect.left, 0), std::max<A_long>(asked.rect.top, 0),
                       std::min(asked.rect.right, layer.width), std::min(asked.rect.bottom, layer.height)};
    out.max_result_rect = {0, 0, layer.width, layer.height};
    out.solid = false;

    PF_RenderRequest request = asked;
    request.rect = out.result_rect;

    // The cell as the grid will have it, held to its least size, so that a tile is granted all
    // the input its cells cover.
    ParamCheckouts sizes(in_data, READ_BY_PRE_RENDER);
    double margin = 1e9;
    if (sizes.FirstError(READ_BY_PRE_RENDER) == PF_Err_NONE) {
        const CellExtent cell = CellExtentOf(DownsampleFactor(in_data), sizes.params);
        margin = SampleReach(cell.width, cell.height);
    }
    sizes.CheckIn();

    const A_long grow = WholeMargin(margin);
    request.rect.left = Grow(request.rect.left, -grow, 0, INT32_MAX);
    request.rect.top = Grow(request.rect.top, -grow, 0, INT32_MAX);
    request.rect.right = Grow(request.rect.right, grow, INT32_MIN, layer.width);
    request.rect.bottom = Grow(request.rect.bottom, grow, INT32_MIN, layer.height);

    const A_long step = CheckoutTimeStep(in_data);
    PF_CheckoutResult result;
    std::memset(&result, 0, sizeof result);
    const PF_Err checkout =
        extra->cb->checkout_layer(in_data->effect_ref, PARAM_INPUT, 0, &request, in_data->current_time, step,
                                  in_data->time_scale, &result);
    // Without the input, or without the record of where it lies, Smart Render could only
    // draw a blank frame that the host would keep as rendered: the failure goes back instead.
    if (checkout != PF_Err_NONE) return checkout;
    auto* granted = new (std::nothrow) PF_LRect(result.result_rect);
    if (granted == nullptr) return PF_Err_OUT_OF_MEMORY;
    out.pre_render_data = granted;
    out.delete_pre_render_data_func = DeletePreRenderData;
    return PF_Err_NONE;
}
