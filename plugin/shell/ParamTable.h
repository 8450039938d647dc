// The effect's parameters as the user sees them, in order: one row per parameter, the single
// source from which ParamsSetup builds every definition it hands to the host.
#pragma once

#include "AE_Effect.h"
#include "params/ParamIds.h"

// What a refused add_param does to the rest of the list. A stop row ends Params Setup with
// the host's code; a chained row is skipped once any chained row before it has failed.
enum ParamFailureMode { PARAM_STOP, PARAM_CHAIN };

struct ParamRow {
    int index;
    A_long diskId;
    PF_ParamType type;
    const char* name;
    PF_ParamFlags flags;
    ParamFailureMode mode;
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

constexpr ParamRow GroupStart(int index, A_long id, const char* name, PF_ParamFlags flags) {
    return {index, id, PF_Param_GROUP_START, name, flags, PARAM_CHAIN, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
}
constexpr ParamRow GroupEnd(int index, A_long id) {
    return {index, id, PF_Param_GROUP_END, "", 0, PARAM_CHAIN, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
}
constexpr ParamRow Popup(int index, A_long id, const char* name, PF_ParamFlags flags, short numChoices,
                         const char* choices) {
    return {index, id, PF_Param_POPUP, name, flags, PARAM_STOP, 1, numChoices, choices, 0, 0, 0, 0, 0, 0,
            0,     0};
}
constexpr ParamRow Point(int index, A_long id, const char* name, PF_Fixed x, PF_Fixed y) {
    return {index, id, PF_Param_POINT, name, 0, PARAM_STOP, 0, 0, nullptr, x, y, 0, 0, 0, 0, 0, 0};
}
constexpr ParamRow Angle(int index, A_long id, const char* name, PF_ParamFlags flags) {
    return {index, id, PF_Param_ANGLE, name, flags, PARAM_CHAIN, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
}
constexpr ParamRow FloatSlider(int index, A_long id, const char* name, PF_ParamFlags flags, float validMin,
                               float validMax, float sliderMin, float sliderMax, float dephault,
                               PF_ValueDisplayFlags displayFlags) {
    return {index,
            id,
            PF_Param_FLOAT_SLIDER,
            name,
            flags,
            PARAM_STOP,
            dephault,
            0,
            nullptr,
            0,
            0,
            validMin,
            validMax,
            sliderMin,
            sliderMax,
            PF_Precision_TENTHS,
            displayFlags};
}
constexpr ParamRow CheckBox(int index, A_long id, const char* name, PF_ParamFlags flags, bool dephault,
                            const char* label) {
    return {index,
            id,
            PF_Param_CHECKBOX,
            name,
            flags,
            PARAM_CHAIN,
            dephault ? 1.0 : 0.0,
            0,
            label,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0};
}

constexpr PF_ParamFlags COLLAPSED = PF_ParamFlag_START_COLLAPSED;
constexpr PF_Fixed HALF_LAYER = 50 << 16;

constexpr ParamRow kParamTable[] = {
    GroupStart(PARAM_GRID_TOPIC, 1, "Grid", 0),
    Popup(PARAM_GRID_GEOMETRY, 2, "Grid Geometry", 0, 4, "Square|Diamond|Triangle|Hex"),
    Point(PARAM_GRID_CENTER, 3, "Grid Center", HALF_LAYER, HALF_LAYER),
    Popup(PARAM_GRID_ANCHOR, 4, "Grid Anchor", COLLAPSED, 2, "Vertex|Face"),
    Angle(PARAM_GRID_ROTATION, 5, "Grid Rotation", COLLAPSED),
    FloatSlider(PARAM_CELL_SIZE, 6, "Cell Size", COLLAPSED, 2, 8000, 4, 1000, 100, PF_ValueDisplayFlag_NONE),
    FloatSlider(PARAM_CELL_SCALE_U, 7, "Cell Scale U", COLLAPSED, 10, 1000, 10, 400, 100,
                PF_ValueDisplayFlag_PERCENT),
    FloatSlider(PARAM_CELL_SCALE_V, 8, "Cell Scale V", COLLAPSED, 10, 1000, 10, 400, 100,
                PF_ValueDisplayFlag_PERCENT),
    GroupEnd(PARAM_GRID_END, 9),
    GroupStart(PARAM_MOSAIC_TOPIC, 10, "Mosaic", 0),
    Popup(PARAM_SAMPLE, 29, "Sample", 0, 2, "Average|Center"),
    FloatSlider(PARAM_GAP_WIDTH, 28, "Gap Width", COLLAPSED, 0, 8000, 0, 50, 0, PF_ValueDisplayFlag_NONE),
    GroupEnd(PARAM_MOSAIC_END, 23),
    GroupStart(PARAM_RENDERING_TOPIC, 24, "Rendering", COLLAPSED),
    CheckBox(PARAM_ANTIALIASING, 25, "Antialiasing", COLLAPSED, true, ""),
    GroupEnd(PARAM_RENDERING_END, 27),
};

static_assert(sizeof(kParamTable) / sizeof(kParamTable[0]) == PARAM_COUNT - 1,
              "every parameter after the input layer has one row");

constexpr bool RowsInIndexOrder() {
    for (int i = 0; i < PARAM_COUNT - 1; ++i) {
        if (kParamTable[i].index != i + 1) return false;
    }
    return true;
}
static_assert(RowsInIndexOrder(), "rows follow the parameter indices");
