// The look of a render: the value of every parameter of the effect, in the user's terms, as the
// render tests, the benchmarks and the fuzzer set it on an instance of the effect.
#pragma once

#include <string>

#include "emulator/ParamValues.h"

namespace rt {

// What a look leaves alone keeps these values: a small tile and a centre off the pixel grid.
struct Look {
    const char* geometry = "Square";
    double rotation = 0;
    double cellSize = 12;
    double scaleU = 100;
    double scaleV = 100;
    double gap = 0;
    const char* sample = "Average";
    bool antialias = true;
    double centerX = 40.3;
    double centerY = 27.7;
    const char* anchor = "Vertex";
};

inline void SetLook(zm::ParamValues& values, const Look& look) {
    values.Set("Grid Geometry", look.geometry);
    values.Set("Grid Rotation", zm::ParamValue{look.rotation});
    values.Set("Cell Size", zm::ParamValue{look.cellSize});
    values.Set("Cell Scale U", zm::ParamValue{look.scaleU});
    values.Set("Cell Scale V", zm::ParamValue{look.scaleV});
    values.Set("Gap Width", zm::ParamValue{look.gap});
    values.Set("Sample", look.sample);
    values.Set("Antialiasing", zm::ParamValue{look.antialias ? 1.0 : 0.0});
    values.Set("Grid Center", zm::ParamValue{look.centerX, look.centerY});
    values.Set("Grid Anchor", look.anchor);
}

inline std::string Describe(const Look& look) {
    return std::string(look.geometry) + " " + look.sample + " rotation " + std::to_string(look.rotation) +
           " cell " + std::to_string(look.cellSize) + " gap " + std::to_string(look.gap) +
           (look.antialias ? " antialiased" : "");
}

}  // namespace rt
