#include "gegl/Properties.h"

#include <algorithm>
#include <cmath>

#include "emulator/ValueText.h"

namespace zm::gegl {

namespace {

constexpr double kFixedOne = 65536.0;
// The host hands angles and points over as 16.16 fixed point: -32768 to under 32768.
constexpr double kFixedLeast = -32768.0;
constexpr double kFixedMost = 32767.99998;
constexpr double kFullTurn = 360.0;

Property Made(const ParamDefinition& d, PropertyKind kind) {
    Property p;
    p.name = FlagName(d.name);
    p.nick = d.name;
    p.kind = kind;
    p.effectName = d.name;
    return p;
}

Property Number(const ParamDefinition& d, double min, double max, double uiMin, double uiMax,
                double dephault) {
    Property p = Made(d, PropertyKind::Number);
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

std::string RangeText(const Property& p, const std::string& unit) {
    return NumberText(p.min) + " to " + NumberText(p.max) + " " + unit + ", the slider " +
           NumberText(p.uiMin) + " to " + NumberText(p.uiMax);
}

}  // namespace

std::vector<Property> PropertiesFor(const std::vector<ParamDefinition>& definitions) {
    std::vector<Property> properties;
    for (const ParamDefinition& d : definitions) {
        if (d.name.empty()) continue;
        const PF_ParamDef& def = d.def;
        switch (def.param_type) {
            case PF_Param_POPUP: {
                Property p = Made(d, PropertyKind::Choice);
                p.choices = ChoiceNames(d);
                p.choices.resize(std::max<int>(def.u.pd.num_choices, 1));
                for (size_t k = 0; k < p.choices.size(); ++k)
                    if (p.choices[k].empty()) p.choices[k] = std::to_string(k + 1);
                p.dephault = std::clamp<int>(def.u.pd.dephault, 1, static_cast<int>(p.choices.size())) - 1;
                p.blurb = d.name + ":";
                for (size_t k = 0; k < p.choices.size(); ++k)
                    p.blurb += (k == 0 ? " " : k + 1 == p.choices.size() ? " or " : ", ") + p.choices[k];
                properties.push_back(p);
                break;
            }
            case PF_Param_CHECKBOX: {
                Property p = Made(d, PropertyKind::Boolean);
                p.dephault = def.u.bd.dephault ? 1 : 0;
                p.blurb = d.name + ": on or off";
                properties.push_back(p);
                break;
            }
            case PF_Param_ANGLE: {
                Property p = Number(d, kFixedLeast, kFixedMost, 0, kFullTurn, def.u.ad.dephault / kFixedOne);
                p.unit = "degree";
                p.blurb = d.name + ": " + RangeText(p, "degrees");
                properties.push_back(p);
                break;
            }
            case PF_Param_FLOAT_SLIDER: {
                const PF_FloatSliderDef& s = def.u.fs_d;
                Property p = Number(d, s.valid_min, s.valid_max, s.slider_min, s.slider_max, s.dephault);
                p.digits = s.precision;
                const bool percent = s.display_flags & PF_ValueDisplayFlag_PERCENT;
                if (!percent) p.unit = "pixel-distance";
                p.blurb = d.name + ": " + RangeText(p, percent ? "per cent" : "pixels");
                properties.push_back(p);
                break;
            }
            case PF_Param_POINT: {
                // Fractions of the input; the host's point defaults are per cent of the layer.
                const PF_Fixed defaults[2] = {def.u.td.x_dephault, def.u.td.y_dephault};
                for (int axis = 0; axis < 2; ++axis) {
                    const char* side = axis == 0 ? "x" : "y";
                    Property p = Number(d, kFixedLeast, kFixedMost, 0, 1, defaults[axis] / kFixedOne / 100.0);
                    p.name += std::string("-") + side;
                    p.nick += std::string(" ") + (axis == 0 ? "X" : "Y");
                    p.axis = axis;
                    p.unit = "relative-coordinate";
                    p.blurb = d.name + ": " +
                              (axis == 0 ? "fraction of the width from the left"
                                         : "fraction of the height from the top") +
                              ", 0.5 the middle; beyond 0 to 1 outside the picture, up to 32767 pixels";
                    properties.push_back(p);
                }
                break;
            }
            default: break;
        }
    }
    return properties;
}

void SetEffectValues(const std::vector<Property>& properties, const std::vector<double>& values, double width,
                     double height, ParamValues& effectValues) {
    for (size_t i = 0; i < properties.size(); ++i) {
        const Property& p = properties[i];
        const double v = values[i];
        if (p.axis >= 0) {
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
