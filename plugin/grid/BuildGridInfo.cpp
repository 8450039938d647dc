/*
 * Turns the parameter values of one frame into the numbers the per-pixel code uses to place pixels
 * on the grid. BuildGridInfo works in dependency order: the downsample factor sizes the cell, and
 * the cell with the rotation gives the origin, the inverse sizes and the edge norms. The cell
 * comes from CellExtentOf, so its lower bound is in force before anything divides by a side.
 * TileMargin and SampleReach need only a cell's two sides, so they can be used without a GridInfo.
 */
#include "grid/BuildGridInfo.h"

#include <cmath>

#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "params/ParamTable.h"

namespace {

constexpr double FIXED_TO_DOUBLE = 1.52587890625e-05;  // 1 / 65536
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
// Keeps the inverse cell sizes at 1000 or less, and a zero size or scale from dividing by zero.
constexpr double MIN_CELL = 0.001;

struct Shift {
    double m;
    double o;
};

// Where the grid origin sits, in cells of the unrotated grid, relative to Grid Center.
Shift AnchorShift(int32_t geometry, int32_t anchor) {
    const bool face = anchor == ANCHOR_FACE;
    switch (geometry) {
        case GEOMETRY_SQUARE: return face ? Shift{0.5, 0.5} : Shift{0.0, 0.0};
        case GEOMETRY_DIAMOND: return face ? Shift{0.0, 0.5} : Shift{0.0, 0.0};
        case GEOMETRY_TRIANGLE: return face ? Shift{1.0, LATTICE_SKEW} : Shift{0.0, 0.0};
        // The reverse of Triangle: a hexagon surrounds its lattice site, so its face needs no
        // shift.
        case GEOMETRY_HEX: return face ? Shift{0.0, 0.0} : Shift{1.0, LATTICE_SKEW};
        default: return Shift{0.0, 0.0};
    }
}

// Pixels per lattice unit across the edges whose lattice coordinate is p u + q v.
double EdgeNorm(double p, double q, double cellW, double cellH) {
    const double pu = p / cellW;
    const double qv = q / cellH;
    // The length of the coordinate's gradient per pixel; its inverse turns a lattice difference
    // into pixels. With p = q = 1 and 10 by 10 cells, t is about 0.141 and the result about 7.07.
    const double t = std::sqrt(pu * pu + qv * qv);
    return t < 1e-12 ? 1e30 : 1.0 / t;
}

}  // namespace

double DownsampleFactor(const PF_InData* in_data) {
    // Both parts are converted before dividing, so that 1/2 gives 0.5 and not 0.
    return static_cast<double>(in_data->downsample_x.num) / static_cast<double>(in_data->downsample_x.den);
}

double CellSide(double s, double scale) { return s * scale / 100.0; }

double TileMargin(double cellW, double cellH) { return std::sqrt(cellW * cellW + cellH * cellH) * 1.2 + 2.0; }

// For a 30 by 40 cell the diagonal is 50, so the margin is 62 and the reach 122.
double SampleReach(double cellW, double cellH) {
    return TileMargin(cellW, cellH) + std::sqrt(cellW * cellW + cellH * cellH) * 1.2;
}

CellExtent CellExtentOf(double f, PF_ParamDef* const params[]) {
    const double scaleU = params[PARAM_CELL_SCALE_U]->u.fs_d.value;
    const double scaleV = params[PARAM_CELL_SCALE_V]->u.fs_d.value;
    double s = params[PARAM_CELL_SIZE]->u.fs_d.value * f;
    if (s < MIN_CELL) {
        s = MIN_CELL;
    }
    CellExtent cell{CellSide(s, scaleU), CellSide(s, scaleV)};
    // The scale can take a side below the minimum again: 0.001 at 50 per cent is 0.0005.
    if (cell.width < MIN_CELL) {
        cell.width = MIN_CELL;
    }
    if (cell.height < MIN_CELL) {
        cell.height = MIN_CELL;
    }
    return cell;
}

void BuildGridInfo(PF_InData* in_data, PF_ParamDef** params, GridInfo& info) {
    const double f = DownsampleFactor(in_data);

    info.geometry = params[PARAM_GRID_GEOMETRY]->u.pd.value;

    // The grid stays in layer pixels and the output origin places the buffer on it in
    // integers, so that a pixel meets the grid by the same arithmetic wherever the buffer starts.
    const double cx = params[PARAM_GRID_CENTER]->u.td.x_value * FIXED_TO_DOUBLE;
    const double cy = params[PARAM_GRID_CENTER]->u.td.y_value * FIXED_TO_DOUBLE;
    info.bufferLeft = in_data->output_origin_x;
    info.bufferTop = in_data->output_origin_y;

    const double theta = params[PARAM_GRID_ROTATION]->u.ad.value * FIXED_TO_DOUBLE * DEGREES_TO_RADIANS;
    info.cosRot = std::cos(theta);
    info.sinRot = std::sin(theta);

    const CellExtent cell = CellExtentOf(f, params);
    info.cellW = cell.width;
    info.cellH = cell.height;

    // The lattice point (m, o) of the unrotated grid falls on Grid Center.
    const Shift shift = AnchorShift(info.geometry, params[PARAM_GRID_ANCHOR]->u.pd.value);
    const double bigM = shift.m * info.cellW;
    const double bigO = shift.o * info.cellH;
    // Subtracting the rotated shift keeps the anchor on Grid Center at every angle. For a Square
    // face with 10 by 10 cells centred on (100, 100), the origin is (95, 95) unrotated and (105,
    // 95) at 90 degrees.
    info.originX = cx - (info.cosRot * bigM - info.sinRot * bigO);
    info.originY = cy - (info.sinRot * bigM + info.cosRot * bigO);

    info.invCellW = 1.0 / info.cellW;
    info.invCellH = 1.0 / info.cellH;

    if (info.geometry == GEOMETRY_DIAMOND) {
        info.edgeNorm[0] = EdgeNorm(1.0, 1.0, info.cellW, info.cellH);
        info.edgeNorm[1] = EdgeNorm(-1.0, 1.0, info.cellW, info.cellH);
        // LocateDiamond reads only the first two norms.
        info.edgeNorm[2] = 1e30;
    } else if (info.geometry == GEOMETRY_HEX) {
        info.edgeNorm[0] = EdgeNorm(1.0, 0.0, info.cellW, info.cellH);
        info.edgeNorm[1] = EdgeNorm(0.5, LATTICE_ROW_HEIGHT, info.cellW, info.cellH);
        info.edgeNorm[2] = EdgeNorm(-0.5, LATTICE_ROW_HEIGHT, info.cellW, info.cellH);
    } else {
        // The order is the one LocateTriangle reads: constant a, constant b, diagonal. Square also
        // lands here, but LocateSquare measures with the cell sizes instead.
        info.edgeNorm[0] = EdgeNorm(1.0, -LATTICE_SKEW, info.cellW, info.cellH);
        info.edgeNorm[1] = EdgeNorm(0.0, LATTICE_ROW_SCALE, info.cellW, info.cellH);
        info.edgeNorm[2] = EdgeNorm(1.0, LATTICE_SKEW, info.cellW, info.cellH);
    }

    info.antialias = params[PARAM_ANTIALIASING]->u.bd.value != 0 ? 1 : 0;
    info.sampleMode = params[PARAM_SAMPLE]->u.pd.value;
    // Scaled by f like the cell, so a gap of 4 at half resolution gives 1.
    info.halfGap = f * (params[PARAM_GAP_WIDTH]->u.fs_d.value * 0.5);
}
