// The frei0r parameters of the effect, made from the parameters the module publishes:
// each parameter that takes a value becomes one frei0r parameter, a point two (its X and its
// Y), and every value travels as a double that the three hosts can all set.
//
// A number travels as the effect's value over a power of ten (Cell Size in thousands of
// pixels: 0.016 is 16 pixels), the power chosen so that the parameter's usual range lies
// within 0 to 1. A value a user types then is a short decimal that MLT's six significant
// digits and an editor's factor give back exactly.
#pragma once

#include <string>
#include <vector>

#include "emulator/Description.h"

namespace zm::frei0r {

enum class Mapping {
    Choice,    // popup: choice k of n at (k - 1) / (n - 1), the nearest taken
    Checkbox,  // on from 0.5
    Linear,    // x scale, clamped to [min, max]
};

// How an editor shows a parameter: the effect's own value (a point's in per cent of the
// frame), which is the frei0r double times factor.
struct Display {
    std::string unit;  // "px", "°", "%"; empty for choices and the checkbox
    double factor = 1;
    double min = 0, max = 1;  // the usual range, in the value shown
    double dephault = 0;      // in the value shown
    int decimals = 0;
    std::string about;  // what the value shown means; empty for choices and the checkbox
};

struct FreiParam {
    std::string name;         // "Cell Size", "Grid Center X"
    std::string explanation;  // what the double means, in the parameter's own units
    int type = 0;             // F0R_PARAM_BOOL or F0R_PARAM_DOUBLE
    std::string effectName;   // the module's parameter
    Mapping mapping = Mapping::Linear;
    std::vector<std::string> choices;  // Choice: the names, in order
    int axis = -1;                     // points: 0 for x (frame widths), 1 for y (frame heights)
    // Linear: the value of x = 1, a power of ten (a point's: 1 frame width or height), and
    // the range the module accepts.
    double scale = 1, min = 0, max = 1;
    double dephault = 0;  // the double of the module's default
    Display display;
};

// The frei0r parameters of the module's published parameters, in their order; groups and
// nameless entries have none.
std::vector<FreiParam> FreiParamsFor(const std::vector<PublishedParam>& published);

// The value the module takes for the double x, x clamped into what the module accepts
// (extent: the frame width or height, for points). x must not be NaN.
double EffectValue(const FreiParam& param, double x, double extent);

// The double that stands for a value of the module's: the inverse of EffectValue.
double FreiValue(const FreiParam& param, double value, double extent);

// The double of choice k (1 to n) of a popup.
double ChoiceValue(const FreiParam& param, int k);

}  // namespace zm::frei0r
