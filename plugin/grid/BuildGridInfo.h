// Fills the grid part of a GridInfo from the effect's parameter values for one frame, and the
// rules of the grid's size that Smart Pre-Render needs before there is a grid.
#pragma once

#include "AE_Effect.h"
#include "grid/GridInfo.h"

// A cell's width and height in pixels at the horizontal downsample factor f: the Cell Size
// times f, raised to the smallest cell, times each Cell Scale in per cent, each again raised to
// the smallest cell. Values that are not numbers stay so. Smart Pre-Render sizes its margin from
// the same cell, so that every tile is granted the input its cells cover; of params it reads
// only those the table marks as read by Smart Pre-Render.
struct CellExtent {
    double width;
    double height;
};
CellExtent CellExtentOf(double f, PF_ParamDef* const params[]);

// Reads the downsample factor and output origin from in_data and the grid, sample, gap and
// antialiasing parameters from params; writes only the grid fields of info and the buffer's
// corner, which is the output origin.
void BuildGridInfo(PF_InData* in_data, PF_ParamDef** params, GridInfo& info);

// The factor by which the host scales the layer down, horizontal, which scales every length.
double DownsampleFactor(const PF_InData* in_data);

// One side of a cell, in downsampled pixels, for a cell size s already downsampled and a Cell
// Scale in percent.
double CellSide(double s, double scale);

// How far beyond the output the tile colour table reaches, over which a frame's refusal is also
// judged: about one tile, so that the output's tiles and those across their edges are in it.
double TileMargin(double cellW, double cellH);

// How far beyond the output the layer is read and averaged: the margin and one tile more. An
// edge pixel blends in the tiles across its edges, which reach up to a tile beyond its own, and
// their colours too must be averaged over their whole cells, wherever the host cuts the frame.
double SampleReach(double cellW, double cellH);
