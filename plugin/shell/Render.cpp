// The classic Render: the host hands over the parameter values, the whole input layer in
// entry 0 and the output buffer, whose first pixel lies at the output origin of the layer.
#include <memory>

#include "grid/BuildGridInfo.h"
#include "params/ParamTable.h"
#include "shell/Commands.h"
#include "shell/DrawFrame.h"

PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output) {
    // A failed allocation throws; the command entry answers it with PF_Err_OUT_OF_MEMORY.
    auto grid = std::make_unique<GridInfo>();
    BuildGridInfo(in_data, params, *grid);
    // The output origin is the buffer's corner on the layer, and the input is the whole layer.
    PF_LayerDef* input = &params[PARAM_INPUT]->u.ld;
    const FramePlacement place{in_data->output_origin_x,
                               in_data->output_origin_y,
                               0,
                               0,
                               input->width,
                               input->height,
                               input,
                               PF_LRect{0, 0, input->width, input->height}};
    return DrawFrame(in_data, *grid, place, output, input);
}
