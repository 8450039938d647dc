// The frei0r parameters of the effect, made from the parameter list the module publishes:
// each parameter that takes a value becomes one frei0r parameter, a point two (its X and its
// Y), and every value travels as a double that the three hosts can all set.
#pragma once

#include <string>
#include <vector>

#include "emulator/ParamList.h"

namespace zm::frei0r {

enum class Mapping {
    Choice,    // popup: choice k of n at (k - 1) / (n - 1), the nearest taken
    Checkbox,  // on from 0.5
    Linear,    // low + x (high - low), clamped to [min, max]
};

struct FreiParam {
    std::string name;         // "Cell Size", "Grid Center X"
    std::string explanation;  // what the double means, in the parameter's own units
    int type = 0;             // F0R_PARAM_BOOL or F0R_PARAM_DOUBLE
    std::string effectName;   // the module's parameter
    Mapping mapping = Mapping::Linear;
    int choices = 0;                             // Choice
    int axis = -1;                               // points: 0 for x (frame widths), 1 for y (frame heights)
    double low = 0, high = 1, min = 0, max = 1;  // Linear; points per frame width or height
    double dephault = 0;                         // the double of the module's default
};

// The frei0r parameters of the module's published definitions, in their order; groups and
// nameless entries have none.
std::vector<FreiParam> FreiParamsFor(const std::vector<ParamDefinition>& definitions);

// The value the module takes for the double x, x clamped into what the module accepts
// (extent: the frame width or height, for points). x must not be NaN.
double EffectValue(const FreiParam& param, double x, double extent);

// The double that stands for a value of the module's: the inverse of EffectValue.
double FreiValue(const FreiParam& param, double value, double extent);

}  // namespace zm::frei0r
