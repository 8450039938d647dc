// The grid record shared by every render stage of one frame: the tile grid in the render's
// reference frame, the layer's pixels, where the output buffer lies in it, the tile colour table that belongs
// to the grid, and where the source pixels lie.
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "grid/SquareAxis.h"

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

    // Each table entry's finished output pixel at the output's depth, for the pixels whose own
    // tile's colour reaches them unchanged: those with edgeDist at least deepEdge. Null when
    // the frame has none at that depth.
    const PF_Pixel* finished8 = nullptr;
    const PF_Pixel16* finished16 = nullptr;
    const PF_PixelFloat* finished32 = nullptr;
    double deepEdge = 0.0;
    // Square without rotation: the column of every output-buffer column and the row of every
    // output-buffer row, as many as the sizes say; null with sizes 0 when the frame has none.
    const SquareAxis* squareColumns = nullptr;
    const SquareAxis* squareRows = nullptr;
    int32_t squareWidth = 0;
    int32_t squareHeight = 0;
    // Diamond, Triangle and Hex without rotation: u of every output-buffer column and v of
    // every output-buffer row; null when the frame has none.
    const double* latticeU = nullptr;
    const double* latticeV = nullptr;
    int32_t latticeWidth = 0;
    int32_t latticeHeight = 0;
};

// Forgets an earlier frame's tile colour table and the arrays beside it, so that a frame whose
// table is refused passes the layer through whatever the record held.
inline void ForgetTable(GridInfo& info) {
    info.cells = nullptr;
    info.finished8 = nullptr;
    info.finished16 = nullptr;
    info.finished32 = nullptr;
    info.squareColumns = nullptr;
    info.squareRows = nullptr;
    info.squareWidth = 0;
    info.squareHeight = 0;
    info.latticeU = nullptr;
    info.latticeV = nullptr;
    info.latticeWidth = 0;
    info.latticeHeight = 0;
}
