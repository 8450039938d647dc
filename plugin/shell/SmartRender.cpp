// Smart Render: checks out the input granted in Smart Pre-Render, the output and the
// parameters, builds the grid in layer pixels and draws the mosaic. The parameters go back as
// soon as the grid is built; the input when the pixels are drawn.
#include <algorithm>
#include <memory>
#include <new>

#include "grid/BuildGridInfo.h"
#include "params/ParamTable.h"
#include "shell/Commands.h"
#include "shell/DrawFrame.h"
#include "shell/LayerSize.h"
#include "shell/ParamCheckouts.h"

namespace {

// The input pixels, checked back in on every way out when their checkout succeeded.
struct InputCheckout {
    PF_InData* in_data;
    PF_SmartRenderCallbacks* cb;
    PF_EffectWorld* world = nullptr;
    PF_Err status = PF_Err_NONE;

    InputCheckout(PF_InData* in, PF_SmartRenderCallbacks* callbacks) : in_data(in), cb(callbacks) {
        status = cb->checkout_layer_pixels(in_data->effect_ref, 0, &world);
    }
    ~InputCheckout() {
        if (status == PF_Err_NONE) cb->checkin_layer_pixels(in_data->effect_ref, 0);
    }
    InputCheckout(const InputCheckout&) = delete;
    InputCheckout& operator=(const InputCheckout&) = delete;
};

}  // namespace

PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra) {
    // Released after the input is checked in.
    std::unique_ptr<GridInfo> grid;

    // Without the record of the input granted there is no telling where the input lies.
    const auto* granted = static_cast<const PF_LRect*>(extra->input->pre_render_data);
    if (granted == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    InputCheckout input(in_data, extra->cb);
    // A refused input is the host's failure, not a transparent layer.
    if (input.status != PF_Err_NONE) return input.status;
    PF_EffectWorld* output = nullptr;
    const PF_Err outputErr = extra->cb->checkout_output(in_data->effect_ref, &output);
    if (outputErr != PF_Err_NONE || output == nullptr) return outputErr;

    ParamCheckouts checked(in_data);
    // The grid is never built from a missing definition: the checkout's error goes back.
    const PF_Err missing = checked.FirstError(READ_BY_GRID);
    if (missing != PF_Err_NONE) return missing;
    grid.reset(new (std::nothrow) GridInfo());
    if (grid) BuildGridInfo(in_data, checked.params, *grid);
    checked.CheckIn();
    if (!grid) return PF_Err_INTERNAL_STRUCT_DAMAGED;

    // The buffer holds the request from its corner, clipped to the layer; a checkout that yields
    // no world is an empty layer, of which nothing is read.
    const PF_LRect& rect = extra->input->output_request.rect;
    const A_long L = std::max<A_long>(rect.left, 0);
    const A_long T = std::max<A_long>(rect.top, 0);
    const LayerSize layer = DownsampledLayerSize(in_data);
    const FramePlacement place{L, T, L, T, layer.width, layer.height, input.world, *granted};
    return DrawFrame(in_data, *grid, place, output, output);
}
