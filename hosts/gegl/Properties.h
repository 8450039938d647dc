// The properties of the GEGL operation, made from the parameters the module publishes:
// each parameter that takes a value becomes one property, a point two (its x and its y as
// fractions of the input, as GEGL's own operations place a centre), with the module's
// ranges, slider ranges and defaults in the parameter's own units.
#pragma once

#include <string>
#include <vector>

#include "emulator/Description.h"
#include "emulator/ParamValues.h"

namespace zm::gegl {

enum class PropertyKind {
    Choice,   // an enum: choice k (0-based) is the module's choice k + 1
    Boolean,  // a checkbox
    Number,   // a double in the parameter's own unit, or a fraction of the input for a point
};

struct Property {
    std::string name;   // "cell-size", "grid-center-x": what the gegl command line and XML set
    std::string nick;   // "Cell Size", "Grid Center X": what GIMP shows
    std::string blurb;  // the range in words
    PropertyKind kind = PropertyKind::Number;
    std::string effectName;  // the module's parameter
    std::vector<std::string> choices;
    int axis = -1;                                  // points: 0 for x (input widths), 1 for y (heights)
    double min = 0, max = 1, uiMin = 0, uiMax = 1;  // Number
    double dephault = 0;                            // the 0-based choice, 0 or 1, or the number
    int digits = -1;                                // decimals shown; -1 leaves GEGL's choice
    std::string unit;  // GIMP's unit key: "degree", "pixel-distance", "relative-coordinate", or none
};

// The properties of the module's published parameters, in their order; groups and nameless
// entries have none.
std::vector<Property> PropertiesFor(const std::vector<PublishedParam>& published);

// Sets the module's parameter of every property from its value (values in the order of
// properties) for an input of width x height: a point's fractions become layer pixels, kept
// within what the host can hand over.
void SetEffectValues(const std::vector<Property>& properties, const std::vector<double>& values, double width,
                     double height, ParamValues& effectValues);

}  // namespace zm::gegl
