// The grid record shared by every render stage of one frame: the tile grid in the render's
// reference frame, where the output buffer and the layer lie in it, the tile colour table that
// belongs to the grid, and where the source pixels lie. BuildGridInfo fills the grid, the table
// layout the table's fields and the render driver the frame's; every later stage only reads it.
// What a stage works out beside it to go faster lives in a record of that stage's own.
#pragma once

#include <cstdint>

#include "AE_Effect.h"

// An entry of the tile colour table, which the sampling fills; the grid only points at it.
struct MosaicColor;

struct GridInfo {
    int32_t geometry;  // Grid Geometry: 1 Square, 2 Diamond, 3 Triangle, 4 Hex
    double originX;    // grid origin in the render's reference frame, anchor shift included
    double originY;
    double cosRot;  // rotation of the grid
    double sinRot;
    double cellW;  // cell size along U and V in downsampled pixels, at least 0.001
    double cellH;
    int32_t antialias;   // 1 when tile edges are antialiased
    double invCellW;     // 1 / cellW
    double invCellH;     // 1 / cellH
    double edgeNorm[3];  // per edge family, pixels per lattice unit across its edges
    int32_t sampleMode;  // Sample: 1 Average, 2 Center
    double halfGap;      // half the gap width in downsampled pixels

    MosaicColor* cells;  // entry 0 of the tile colour table; null when none was built
    int32_t latMinU;     // first lattice column and row held by the table
    int32_t latMinV;
    int32_t latCols;  // lattice columns and rows in the table
    int32_t latRows;
    int32_t cellsPerSite;  // 2 for Triangle, else 1

    int32_t bufferLeft;  // the reference-frame position of the output buffer's pixel (0, 0):
    int32_t bufferTop;   // added to every buffer position before it meets the grid
    int32_t layerLeft;   // the layer in output-buffer coordinates, right and bottom exclusive
    int32_t layerTop;
    int32_t layerRight;
    int32_t layerBottom;
    PF_LayerDef* source;    // the world whose pixels are sampled
    int32_t sourceOffsetX;  // subtracted from an output-buffer x or y to give the source x or y
    int32_t sourceOffsetY;
    int32_t sourceWidth;  // the readable part of source from its pixel (0, 0)
    int32_t sourceHeight;
};
