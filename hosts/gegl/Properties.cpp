/*
 * Translates the effect's published parameters into GEGL properties, and property values back into
 * the effect's. PropertiesFor runs once, when the catalog is made; SetEffectValues runs before
 * each render and relies on the same order of properties. Both share the conventions that differ
 * from the host's: choices count from 0, and a point is split into two fractions of the picture,
 * joined again through effectName.
 */
#include "gegl/Properties.h"

#include <algorithm>
#include <cmath>

#include "emulator/ValueText.h"

namespace zm::gegl {

namespace {

// The host hands angles and points over as 16.16 fixed point: -32768 to under 32768.
constexpr double kFixedLeast = -32768.0;
// Just under 32768 - 1/65536, the largest 16.16 value, so the conversion cannot overflow 32 bits.
constexpr double kFixedMost = 32767.99998;
constexpr double kFullTurn = 360.0;

// Two names are kept: name is the form GEGL is given, effectName the published one by which
// SetEffectValues finds the parameter.
Property Made(const PublishedParam& d, PropertyKind kind) {
    Property p;
    p.name = FlagName(d.name());
    p.nick = d.name();
    p.kind = kind;
    p.effectName = d.name();
    return p;
}

Property Number(const PublishedParam& d, double min, double max, double uiMin, double uiMax,
                double dephault) {
    Property p = Made(d, PropertyKind::Number);
    // Written as a negation so that equal ends, reversed ends and NaN are caught alike; a slider
    // of 0 to 0 takes min to max.
    if (!(uiMax > uiMin)) {  // a slider without a span: its valid range instead
        uiMin = min;
        uiMax = max;
    }
    p.min = min;
    p.max = max;
    p.uiMin = uiMin;
    p.uiMax = uiMax;
    p.dephault = dephault;
    return p;
}

// Reads the property after Number has settled its slider, so the text shows the range in use.
std::string RangeText(const Property& p, const std::string& unit) {
    return NumberText(p.min) + " to " + NumberText(p.max) + " " + unit + ", the slider " +
           NumberText(p.uiMin) + " to " + NumberText(p.uiMax);
}

}  // namespace

std::vector<Property> PropertiesFor(const std::vector<PublishedParam>& published) {
    std::vector<Property> properties;
    for (const PublishedParam& d : published) {
        const std::string& name = d.name();
        switch (d.kind) {
            case ParamKind::Choice: {
                Property p = Made(d, PropertyKind::Choice);
                p.choices = d.choices;
                // The host counts choices from 1: its default 2 becomes 1 here.
                p.dephault = d.dephault - 1;
                p.blurb = name + ":";
                // Four choices read "Square, Diamond, Triangle or Hex"; the first is tested before
                // the last, so a lone choice gets no "or".
                for (size_t k = 0; k < p.choices.size(); ++k)
                    p.blurb += (k == 0 ? " " : k + 1 == p.choices.size() ? " or " : ", ") + p.choices[k];
                properties.push_back(p);
                break;
            }
            case ParamKind::Checkbox: {
                Property p = Made(d, PropertyKind::Boolean);
                p.dephault = d.dephault;
                p.blurb = name + ": on or off";
                properties.push_back(p);
                break;
            }
            case ParamKind::Angle: {
                // The slider spans one turn, but values beyond it stay valid.
                Property p = Number(d, kFixedLeast, kFixedMost, 0, kFullTurn, d.dephault);
                p.unit = "degree";
                p.blurb = name + ": " + RangeText(p, "degrees");
                properties.push_back(p);
                break;
            }
            case ParamKind::Number: {
                Property p = Number(d, d.min, d.max, d.sliderMin, d.sliderMax, d.dephault);
                p.digits = d.precision;
                if (!d.percent) p.unit = "pixel-distance";
                p.blurb = name + ": " + RangeText(p, d.percent ? "per cent" : "pixels");
                properties.push_back(p);
                break;
            }
            case ParamKind::Point: {
                // Fractions of the input; the host's point defaults are per cent of the layer.
                const double defaults[2] = {d.dephault, d.dephaultY};
                for (int axis = 0; axis < 2; ++axis) {
                    const char* side = axis == 0 ? "x" : "y";
                    // A default of 50 per cent becomes 0.5. The limits are wide for a fraction;
                    // the pixel result is clamped later, when the size is known.
                    Property p = Number(d, kFixedLeast, kFixedMost, 0, 1, defaults[axis] / 100.0);
                    // Only name and nick are extended, so both halves keep the same effectName.
                    p.name += std::string("-") + side;
                    p.nick += std::string(" ") + (axis == 0 ? "X" : "Y");
                    p.axis = axis;
                    p.unit = "relative-coordinate";
                    p.blurb = name + ": " +
                              (axis == 0 ? "fraction of the width from the left"
                                         : "fraction of the height from the top") +
                              ", 0.5 the middle; beyond 0 to 1 outside the picture, up to 32767 pixels";
                    properties.push_back(p);
                }
                break;
            }
            // Gets no property, so SetEffectValues leaves such a parameter as the effect has it.
            case ParamKind::Other: break;
        }
    }
    return properties;
}

// Expects values to hold an entry for each property, in the same order, and width and height in
// pixels.
void SetEffectValues(const std::vector<Property>& properties, const std::vector<double>& values, double width,
                     double height, ParamValues& effectValues) {
    for (size_t i = 0; i < properties.size(); ++i) {
        const Property& p = properties[i];
        const double v = values[i];
        if (p.axis >= 0) {
            // Set takes a whole point, so the current one is read first and only this half
            // replaced. At a width of 800, 0.5 gives x = 400, while 100 would give 80000 and is
            // clamped to kFixedMost.
            ParamValue point = effectValues.ValueAt(p.effectName, 0);
            (p.axis == 0 ? point.x : point.y) =
                std::clamp(v * (p.axis == 0 ? width : height), kFixedLeast, kFixedMost);
            effectValues.Set(p.effectName, point);
        } else {
            effectValues.Set(p.effectName, ParamValue{p.kind == PropertyKind::Choice ? v + 1 : v, 0});
        }
    }
}

}  // namespace zm::gegl
