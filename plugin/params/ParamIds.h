// Parameter indices, in the order the host shows them: the shell declares the parameters in
// this order and the grid reads the host's parameter array by them.
#pragma once

enum {
    PARAM_INPUT = 0,
    PARAM_GRID_TOPIC,
    PARAM_GRID_GEOMETRY,
    PARAM_GRID_CENTER,
    PARAM_GRID_ANCHOR,
    PARAM_GRID_ROTATION,
    PARAM_CELL_SIZE,
    PARAM_CELL_SCALE_U,
    PARAM_CELL_SCALE_V,
    PARAM_GRID_END,
    PARAM_MOSAIC_TOPIC,
    PARAM_SAMPLE,
    PARAM_GAP_WIDTH,
    PARAM_MOSAIC_END,
    PARAM_RENDERING_TOPIC,
    PARAM_ANTIALIASING,
    PARAM_RENDERING_END,
    PARAM_COUNT
};
