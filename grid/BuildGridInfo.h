// Fills the grid part of a GridInfo from the effect's parameter values for one frame.
#pragma once

#include "AE_Effect.h"
#include "grid/GridInfo.h"

// A cell's width and height in pixels at the horizontal downsample factor f: the Cell Size
// times f, raised to the smallest cell, times each Cell Scale in per cent, each again raised to
// the smallest cell. Values that are not numbers stay so. Smart Pre-Render sizes its margin from
// the same cell, so that every tile is granted the input its cells cover.
struct CellExtent {
    double width;
    double height;
};
CellExtent CellExtentOf(double f, double cellSize, double scaleU, double scaleV);

// Reads the downsample factor and output origin from in_data and the grid, sample, gap and
// antialiasing parameters from params; writes only the grid fields of info.
void BuildGridInfo(PF_InData* in_data, PF_ParamDef** params, GridInfo& info);
