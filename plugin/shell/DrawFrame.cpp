#include "shell/DrawFrame.h"

#include <algorithm>
#include <vector>

#include "output/IteratePixels.h"
#include "output/PixelTables.h"
#include "sampling/LatticeAxes.h"
#include "sampling/MosaicColor.h"
#include "sampling/PrepareMosaic.h"
#include "shell/Clamp32.h"
#include "suites/WorldFormat.h"

namespace {

// The frame fields of the grid: the grid stays in layer pixels past the output origin and the
// buffer's corner moves onto it in integers; the layer and the input lie where they lie from
// the buffer's pixel (0, 0). In 64 bits and clamped, so that no placement can overflow.
void PlaceFrame(GridInfo& grid, const FramePlacement& place) {
    grid.bufferLeft = Clamp32(static_cast<int64_t>(grid.bufferLeft) + place.requestLeft);
    grid.bufferTop = Clamp32(static_cast<int64_t>(grid.bufferTop) + place.requestTop);
    grid.layerLeft = Clamp32(-place.bufferLeft);
    grid.layerTop = Clamp32(-place.bufferTop);
    grid.layerRight = Clamp32(place.layerWidth - place.bufferLeft);
    grid.layerBottom = Clamp32(place.layerHeight - place.bufferTop);
    grid.source = place.input;
    if (place.input == nullptr) {
        return;
    }
    const PF_LRect& area = place.inputArea;
    grid.sourceOffsetX = Clamp32(static_cast<int64_t>(area.left) - place.bufferLeft);
    grid.sourceOffsetY = Clamp32(static_cast<int64_t>(area.top) - place.bufferTop);
    const int64_t w = std::min<int64_t>(place.input->width, static_cast<int64_t>(area.right) - area.left);
    const int64_t h = std::min<int64_t>(place.input->height, static_cast<int64_t>(area.bottom) - area.top);
    grid.sourceWidth = Clamp32(std::max<int64_t>(w, 0));
    grid.sourceHeight = Clamp32(std::max<int64_t>(h, 0));
}

}  // namespace

PF_Err DrawFrame(PF_InData* in_data, GridInfo& grid, const FramePlacement& place, PF_LayerDef* output,
                 PF_LayerDef* iterated) {
    PlaceFrame(grid, place);
    // The output's depth, asked of the host once for both passes.
    const PF_PixelFormat format = WorldPixelFormat(in_data->pica_basicP, output);
    std::vector<MosaicColor> table;
    LatticeAxes axes;
    PixelTables pixelTables;
    PrepareMosaic(in_data, grid, output, format, table, axes, Shortcuts::On,
                  PixelTablesFollowUp(pixelTables));
    return IteratePixels(in_data, grid, pixelTables, format, iterated, output);
}
