#include "frei0r/FreiParams.h"

#include <frei0r.h>

#include <algorithm>
#include <cmath>

#include "emulator/ValueText.h"

namespace zm::frei0r {

namespace {

// The largest point coordinate and angle the host's 16.16 fixed point holds.
constexpr double kFixedLimit = 32767.0;
constexpr double kFullTurn = 360.0;
// Values reach the module to a millionth of their unit, so that a double that stands for a
// decimal such as 16 or 2.5 gives the module exactly the number a user would type.
constexpr double kUnitsPerStep = 1e6;

double Snap(double value) { return std::round(value * kUnitsPerStep) / kUnitsPerStep; }

FreiParam Made(const std::string& name, const std::string& effectName, int type, Mapping mapping) {
    FreiParam p;
    p.name = name;
    p.type = type;
    p.effectName = effectName;
    p.mapping = mapping;
    return p;
}

FreiParam Linear(const std::string& name, const std::string& effectName, double low, double high, double min,
                 double max) {
    FreiParam p = Made(name, effectName, F0R_PARAM_DOUBLE, Mapping::Linear);
    if (!(high > low)) {  // a slider without a span: its valid range instead
        low = min;
        high = max;
    }
    p.low = low;
    p.high = high;
    p.min = min;
    p.max = max;
    return p;
}

// "0 to 1 is 4 to 1000 pixels (4 + 996 x); beyond, 2 to 8000"
std::string LinearText(const FreiParam& p, const std::string& unit) {
    const std::string span = NumberText(p.high - p.low);
    return "0 to 1 is " + NumberText(p.low) + " to " + NumberText(p.high) + " " + unit + " (" +
           (p.low != 0 ? NumberText(p.low) + " + " : "") + span + " x); beyond, " + NumberText(p.min) +
           " to " + NumberText(p.max);
}

}  // namespace

std::vector<FreiParam> FreiParamsFor(const std::vector<ParamDefinition>& definitions) {
    std::vector<FreiParam> params;
    for (const ParamDefinition& d : definitions) {
        if (d.name.empty()) continue;
        const PF_ParamDef& def = d.def;
        switch (def.param_type) {
            case PF_Param_POPUP: {
                FreiParam p = Made(d.name, d.name, F0R_PARAM_DOUBLE, Mapping::Choice);
                p.choices = std::max<int>(def.u.pd.num_choices, 1);
                const std::vector<std::string> names = ChoiceNames(d);
                std::string text = d.name + ":";
                for (int k = 0; k < p.choices; ++k) {
                    const double at = p.choices == 1 ? 0.0 : static_cast<double>(k) / (p.choices - 1);
                    text += (k ? ", " : " ") + NumberText(std::round(at * 1000) / 1000) + " " +
                            (k < static_cast<int>(names.size()) ? names[k] : std::to_string(k + 1));
                }
                p.explanation = text + " (the nearest is taken)";
                p.dephault = FreiValue(p, def.u.pd.dephault, 0);
                params.push_back(p);
                break;
            }
            case PF_Param_CHECKBOX: {
                FreiParam p = Made(d.name, d.name, F0R_PARAM_BOOL, Mapping::Checkbox);
                p.explanation = d.name + ": on from 0.5";
                p.dephault = def.u.bd.dephault ? 1.0 : 0.0;
                params.push_back(p);
                break;
            }
            case PF_Param_ANGLE: {
                FreiParam p = Linear(d.name, d.name, 0, kFullTurn, -kFixedLimit, kFixedLimit);
                p.explanation = d.name + ": " + LinearText(p, "degrees");
                p.dephault = FreiValue(p, def.u.ad.dephault / 65536.0, 0);
                params.push_back(p);
                break;
            }
            case PF_Param_FLOAT_SLIDER: {
                const PF_FloatSliderDef& s = def.u.fs_d;
                FreiParam p = Linear(d.name, d.name, s.slider_min, s.slider_max, s.valid_min, s.valid_max);
                const bool percent = s.display_flags & PF_ValueDisplayFlag_PERCENT;
                p.explanation = d.name + ": " + LinearText(p, percent ? "per cent" : "pixels");
                p.dephault = FreiValue(p, s.dephault, 0);
                params.push_back(p);
                break;
            }
            case PF_Param_POINT: {
                // Fractions of the frame; the host's point defaults are per cent of the layer.
                const PF_Fixed defaults[2] = {def.u.td.x_dephault, def.u.td.y_dephault};
                for (int axis = 0; axis < 2; ++axis) {
                    const char* side = axis == 0 ? "X" : "Y";
                    FreiParam p = Linear(d.name + " " + side, d.name, 0, 1, -kFixedLimit, kFixedLimit);
                    p.axis = axis;
                    p.explanation = d.name + " " + side + ": fraction of the frame " +
                                    (axis == 0 ? "width from the left" : "height from the top") +
                                    ", 0.5 the middle; beyond 0 to 1 outside the frame, up to " +
                                    NumberText(kFixedLimit) + " pixels either way";
                    p.dephault = defaults[axis] / 65536.0 / 100.0;
                    params.push_back(p);
                }
                break;
            }
            default: break;
        }
    }
    return params;
}

double EffectValue(const FreiParam& p, double x, double extent) {
    switch (p.mapping) {
        case Mapping::Choice: return 1 + std::round(std::clamp(x, 0.0, 1.0) * (p.choices - 1));
        case Mapping::Checkbox: return x >= 0.5 ? 1 : 0;
        case Mapping::Linear: {
            const double low = p.axis < 0 ? p.low : p.low * extent;
            const double high = p.axis < 0 ? p.high : p.high * extent;
            // Clamped before it is scaled, so that 1e308 or an infinity stays finite.
            const double xMin = (p.min - low) / (high - low);
            const double xMax = (p.max - low) / (high - low);
            const double v = low + std::clamp(x, xMin, xMax) * (high - low);
            return std::clamp(Snap(v), p.min, p.max);
        }
    }
    return 0;
}

double FreiValue(const FreiParam& p, double value, double extent) {
    switch (p.mapping) {
        case Mapping::Choice: return p.choices == 1 ? 0.0 : (value - 1) / (p.choices - 1);
        case Mapping::Checkbox: return value != 0 ? 1.0 : 0.0;
        case Mapping::Linear: {
            const double low = p.axis < 0 ? p.low : p.low * extent;
            const double high = p.axis < 0 ? p.high : p.high * extent;
            return (value - low) / (high - low);
        }
    }
    return 0;
}

}  // namespace zm::frei0r
