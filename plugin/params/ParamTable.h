// The effect's parameters, each declared once, in the order the host shows them: the name its
// index is known by (PARAM_...), its disk id, type, name, flags, choices, default and range,
// and who reads it. ParamsSetup builds every definition it hands to the host from these rows,
// the grid reads the host's parameter array by the indices, Smart Render and Smart Pre-Render
// check out what their readers need, and the tools and tests take all of it from here.
#pragma once

#include "AE_Effect.h"
#include "params/ParamChoices.h"

// What a refused add_param does to the rest of the list. A stop row ends Params Setup with
// the host's code; a chained row is skipped once any chained row before it has failed.
enum ParamFailureMode { PARAM_STOP, PARAM_CHAIN };

// Who reads a parameter's value: the grid, which every value goes into, and Smart Pre-Render,
// which sizes the input it asks for by the cell before there is a grid.
enum ParamReaders : unsigned { READ_BY_NONE = 0, READ_BY_GRID = 1, READ_BY_PRE_RENDER = 2 };

struct ParamRow {
    A_long diskId;
    PF_ParamType type;
    const char* name;
    PF_ParamFlags flags;
    ParamFailureMode mode;
    unsigned readers;  // ParamReaders
    // Type-specific settings; each type reads only its own.
    double dephault;   // popup choice, checkbox state, slider value
    short numChoices;  // popup
    const char* text;  // popup choices "A|B|C", or the checkbox label
    PF_Fixed pointX;   // point default, per cent of the layer in 16.16
    PF_Fixed pointY;
    float validMin;  // float slider
    float validMax;
    float sliderMin;
    float sliderMax;
    PF_Precision precision;
    PF_ValueDisplayFlags displayFlags;
};

constexpr short ChoiceCount(const char* choices) {
    short count = 1;
    for (const char* c = choices; *c != '\0'; ++c) count += *c == '|' ? 1 : 0;
    return count;
}

// The makers of the rows, by type, named only in the table below.
namespace param_rows {

// A row of the type with every type-specific setting 0.
constexpr ParamRow Row(A_long id, PF_ParamType type, const char* name, PF_ParamFlags flags,
                       ParamFailureMode mode, unsigned readers) {
    ParamRow row{};
    row.diskId = id;
    row.type = type;
    row.name = name;
    row.flags = flags;
    row.mode = mode;
    row.readers = readers;
    return row;
}
constexpr ParamRow GroupStart(A_long id, const char* name, PF_ParamFlags flags) {
    return Row(id, PF_Param_GROUP_START, name, flags, PARAM_CHAIN, READ_BY_NONE);
}
constexpr ParamRow GroupEnd(A_long id) {
    return Row(id, PF_Param_GROUP_END, "", 0, PARAM_CHAIN, READ_BY_NONE);
}
constexpr ParamRow Popup(A_long id, const char* name, PF_ParamFlags flags, const char* choices) {
    ParamRow row = Row(id, PF_Param_POPUP, name, flags, PARAM_STOP, READ_BY_GRID);
    row.dephault = 1;
    row.numChoices = ChoiceCount(choices);
    row.text = choices;
    return row;
}
constexpr ParamRow Point(A_long id, const char* name, PF_Fixed x, PF_Fixed y) {
    ParamRow row = Row(id, PF_Param_POINT, name, 0, PARAM_STOP, READ_BY_GRID);
    row.pointX = x;
    row.pointY = y;
    return row;
}
constexpr ParamRow Angle(A_long id, const char* name, PF_ParamFlags flags) {
    return Row(id, PF_Param_ANGLE, name, flags, PARAM_CHAIN, READ_BY_GRID);
}
constexpr ParamRow FloatSlider(A_long id, const char* name, PF_ParamFlags flags, float validMin,
                               float validMax, float sliderMin, float sliderMax, float dephault,
                               PF_ValueDisplayFlags displayFlags) {
    ParamRow row = Row(id, PF_Param_FLOAT_SLIDER, name, flags, PARAM_STOP, READ_BY_GRID);
    row.dephault = dephault;
    row.validMin = validMin;
    row.validMax = validMax;
    row.sliderMin = sliderMin;
    row.sliderMax = sliderMax;
    row.precision = PF_Precision_TENTHS;
    row.displayFlags = displayFlags;
    return row;
}
constexpr ParamRow CheckBox(A_long id, const char* name, PF_ParamFlags flags, bool dephault,
                            const char* label) {
    ParamRow row = Row(id, PF_Param_CHECKBOX, name, flags, PARAM_CHAIN, READ_BY_GRID);
    row.dephault = dephault ? 1.0 : 0.0;
    row.text = label;
    return row;
}
// A row Smart Pre-Render reads too.
constexpr ParamRow SizesTheInput(ParamRow row) {
    row.readers |= READ_BY_PRE_RENDER;
    return row;
}

constexpr PF_ParamFlags COLLAPSED = PF_ParamFlag_START_COLLAPSED;
constexpr PF_Fixed HALF_LAYER = 50 << 16;

}  // namespace param_rows

// One row per parameter after the input layer: the name of its index, and its row.
#define ZM_PARAMS(X)                                                                                   \
    X(GRID_TOPIC, GroupStart(1, "Grid", 0))                                                            \
    X(GRID_GEOMETRY, Popup(2, "Grid Geometry", 0, ZM_CHOICES_TEXT(ZM_GEOMETRY_CHOICES)))               \
    X(GRID_CENTER, Point(3, "Grid Center", HALF_LAYER, HALF_LAYER))                                    \
    X(GRID_ANCHOR, Popup(4, "Grid Anchor", COLLAPSED, ZM_CHOICES_TEXT(ZM_ANCHOR_CHOICES)))             \
    X(GRID_ROTATION, Angle(5, "Grid Rotation", COLLAPSED))                                             \
    X(CELL_SIZE, SizesTheInput(FloatSlider(6, "Cell Size", COLLAPSED, 2, 8000, 4, 1000, 100,           \
                                           PF_ValueDisplayFlag_NONE)))                                 \
    X(CELL_SCALE_U, SizesTheInput(FloatSlider(7, "Cell Scale U", COLLAPSED, 10, 1000, 10, 400, 100,    \
                                              PF_ValueDisplayFlag_PERCENT)))                           \
    X(CELL_SCALE_V, SizesTheInput(FloatSlider(8, "Cell Scale V", COLLAPSED, 10, 1000, 10, 400, 100,    \
                                              PF_ValueDisplayFlag_PERCENT)))                           \
    X(GRID_END, GroupEnd(9))                                                                           \
    X(MOSAIC_TOPIC, GroupStart(10, "Mosaic", 0))                                                       \
    X(SAMPLE, Popup(29, "Sample", 0, ZM_CHOICES_TEXT(ZM_SAMPLE_CHOICES)))                              \
    X(GAP_WIDTH, FloatSlider(28, "Gap Width", COLLAPSED, 0, 8000, 0, 50, 0, PF_ValueDisplayFlag_NONE)) \
    X(MOSAIC_END, GroupEnd(23))                                                                        \
    X(RENDERING_TOPIC, GroupStart(24, "Rendering", COLLAPSED))                                         \
    X(ANTIALIASING, CheckBox(25, "Antialiasing", COLLAPSED, true, ""))                                 \
    X(RENDERING_END, GroupEnd(27))

// Parameter indices, in the order the host shows them: the input layer first, then the rows.
#define ZM_PARAM_INDEX(index, row) PARAM_##index,
enum { PARAM_INPUT = 0, ZM_PARAMS(ZM_PARAM_INDEX) PARAM_COUNT };
#undef ZM_PARAM_INDEX

namespace param_rows {
#define ZM_PARAM_ROW(index, row) row,
constexpr ParamRow kRows[] = {ZM_PARAMS(ZM_PARAM_ROW)};
#undef ZM_PARAM_ROW
}  // namespace param_rows
inline constexpr const auto& kParamTable = param_rows::kRows;

// The row of a parameter after the input layer.
constexpr const ParamRow& ParamRowOf(int index) { return kParamTable[index - 1]; }
