// The classic Render: the host hands over the parameter values, the whole input layer in
// entry 0 and the output buffer, whose first pixel lies at the output origin of the layer.
#include <cstdint>
#include <memory>
#include <vector>

#include "grid/BuildGridInfo.h"
#include "output/IteratePixels.h"
#include "output/PixelTables.h"
#include "params/ParamIds.h"
#include "sampling/PrepareMosaic.h"
#include "shell/Clamp32.h"
#include "shell/Commands.h"

PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output) {
    // A failed allocation throws; the command entry answers it with PF_Err_OUT_OF_MEMORY.
    auto grid = std::make_unique<GridInfo>();
    BuildGridInfo(in_data, params, *grid);
    std::vector<MosaicColor> table;
    PixelTables pixelTables;

    // In 64 bits and clamped, so that no output origin can overflow.
    PF_LayerDef* input = &params[PARAM_INPUT]->u.ld;
    const int64_t ox = in_data->output_origin_x;
    const int64_t oy = in_data->output_origin_y;
    grid->source = input;
    grid->sourceOffsetX = Clamp32(-ox);
    grid->sourceOffsetY = Clamp32(-oy);
    grid->sourceWidth = input->width;
    grid->sourceHeight = input->height;
    grid->layerLeft = Clamp32(-ox);
    grid->layerTop = Clamp32(-oy);
    grid->layerRight = Clamp32(input->width - ox);
    grid->layerBottom = Clamp32(input->height - oy);

    PrepareMosaic(in_data, *grid, output, table, Shortcuts::On, PixelTablesFollowUp(pixelTables));
    return IteratePixels(in_data, *grid, input, output);
}
