// Grid records for tests, built from parameter values the way a render command builds them.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "AE_Effect.h"
#include "grid/BuildGridInfo.h"
#include "grid/GridInfo.h"
#include "grid/PopupValues.h"
#include "params/ParamTable.h"

// The parameter values and frame settings that BuildGridInfo reads, in plain units.
struct GridParams {
    int32_t geometry = GEOMETRY_SQUARE;
    double centerX = 0.0;  // Grid Center in layer pixels
    double centerY = 0.0;
    int32_t anchor = ANCHOR_VERTEX;
    double rotationDeg = 0.0;
    double cellSize = 8.0;
    double scaleU = 100.0;
    double scaleV = 100.0;
    int32_t sample = SAMPLE_AVERAGE;
    double gapWidth = 0.0;
    int32_t antialiasing = 0;
    int32_t downsampleNum = 1;
    uint32_t downsampleDen = 1;
    int32_t outputOriginX = 0;
    int32_t outputOriginY = 0;
};

inline PF_Fixed ToFixed(double value) { return static_cast<PF_Fixed>(std::lround(value * 65536.0)); }

// Runs BuildGridInfo over params, on top of base (all zero unless given).
inline GridInfo BuildGrid(const GridParams& gp, const GridInfo& base = GridInfo{}) {
    PF_InData in{};
    in.downsample_x = PF_RationalScale{gp.downsampleNum, gp.downsampleDen};
    in.downsample_y = PF_RationalScale{1, 1};
    in.output_origin_x = gp.outputOriginX;
    in.output_origin_y = gp.outputOriginY;

    PF_ParamDef defs[PARAM_COUNT] = {};
    defs[PARAM_GRID_GEOMETRY].u.pd.value = gp.geometry;
    defs[PARAM_GRID_CENTER].u.td.x_value = ToFixed(gp.centerX);
    defs[PARAM_GRID_CENTER].u.td.y_value = ToFixed(gp.centerY);
    defs[PARAM_GRID_ANCHOR].u.pd.value = gp.anchor;
    defs[PARAM_GRID_ROTATION].u.ad.value = ToFixed(gp.rotationDeg);
    defs[PARAM_CELL_SIZE].u.fs_d.value = gp.cellSize;
    defs[PARAM_CELL_SCALE_U].u.fs_d.value = gp.scaleU;
    defs[PARAM_CELL_SCALE_V].u.fs_d.value = gp.scaleV;
    defs[PARAM_SAMPLE].u.pd.value = gp.sample;
    defs[PARAM_GAP_WIDTH].u.fs_d.value = gp.gapWidth;
    defs[PARAM_ANTIALIASING].u.bd.value = gp.antialiasing;
    PF_ParamDef* params[PARAM_COUNT];
    for (int k = 0; k < PARAM_COUNT; ++k) {
        params[k] = &defs[k];
    }

    GridInfo info = base;
    BuildGridInfo(&in, params, info);
    return info;
}

// A grid of the given geometry, rotation and cell size (cellH up to rounding), with its
// origin placed directly in output-buffer pixels as a render driver places it.
inline GridInfo MakeGrid(int32_t geometry, double rotationDeg, double cellW, double cellH, double originX,
                         double originY) {
    GridParams gp;
    gp.geometry = geometry;
    gp.rotationDeg = rotationDeg;
    gp.cellSize = cellW;
    gp.scaleV = 100.0 * cellH / cellW;
    GridInfo grid = BuildGrid(gp);
    grid.originX = originX;
    grid.originY = originY;
    return grid;
}

// Any grid a user could set up: every rotation, cells from under a pixel to a few dozen pixels,
// stretched either way, anywhere on the layer, at any downsampling.
inline GridParams RandomGridParams(int32_t geometry, std::mt19937& rng) {
    auto uniform = [&rng](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };
    GridParams gp;
    gp.geometry = geometry;
    gp.centerX = uniform(-400.0, 400.0);
    gp.centerY = uniform(-400.0, 400.0);
    gp.anchor = uniform(0.0, 1.0) < 0.5 ? ANCHOR_VERTEX : ANCHOR_FACE;
    gp.rotationDeg = uniform(-360.0, 360.0);
    gp.cellSize = uniform(2.0, 40.0);
    gp.scaleU = uniform(40.0, 250.0);
    gp.scaleV = uniform(40.0, 250.0);
    gp.downsampleDen = static_cast<uint32_t>(std::uniform_int_distribution<int>(1, 4)(rng));
    gp.outputOriginX = std::uniform_int_distribution<int32_t>(-50, 50)(rng);
    gp.outputOriginY = std::uniform_int_distribution<int32_t>(-50, 50)(rng);
    return gp;
}
