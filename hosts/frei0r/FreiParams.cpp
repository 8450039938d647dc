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
// An editor shows a point in per cent of the frame, from a frame to the left of it to one
// to the right.
constexpr double kPercent = 100.0;

double Snap(double value) { return std::round(value * kUnitsPerStep) / kUnitsPerStep; }

// The least power of ten that is at least the larger magnitude of low and high: the value
// whose double is 1.
double PowerOfTenOver(double low, double high) {
    const double reach = std::max(std::fabs(low), std::fabs(high));
    double power = 1;
    while (power < reach) power *= 10;
    while (reach > 0 && power / 10 >= reach) power /= 10;
    return power;
}

FreiParam Made(const std::string& name, const std::string& effectName, int type, Mapping mapping) {
    FreiParam p;
    p.name = name;
    p.type = type;
    p.effectName = effectName;
    p.mapping = mapping;
    return p;
}

// A number shown as the effect's value, usualMin to usualMax, that travels over scale.
FreiParam Number(const std::string& name, double usualMin, double usualMax, double min, double max,
                 double dephault, const char* unit, const char* symbol, int decimals) {
    FreiParam p = Made(name, name, F0R_PARAM_DOUBLE, Mapping::Linear);
    p.scale = PowerOfTenOver(usualMin, usualMax);
    p.min = min;
    p.max = max;
    p.dephault = dephault / p.scale;
    p.display = {symbol, p.scale, usualMin, usualMax, dephault, decimals, name + " in " + unit};
    const double example = dephault != 0 ? dephault : p.scale / 10;
    p.explanation = name + ": " + unit + " / " + NumberText(p.scale) + " (" + NumberText(example / p.scale) +
                    " is " + NumberText(example) + " " + unit + (example == dephault ? ", the default" : "") +
                    "); the effect takes " + NumberText(min) + " to " + NumberText(max) + " " + unit + " (" +
                    NumberText(min / p.scale) + " to " + NumberText(max / p.scale) + ")";
    return p;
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
                p.choices = ChoiceNames(d);
                p.choices.resize(static_cast<size_t>(std::max<A_long>(def.u.pd.num_choices, 1)));
                for (size_t k = 0; k < p.choices.size(); ++k) {
                    if (p.choices[k].empty()) p.choices[k] = std::to_string(k + 1);
                }
                std::string text = d.name + ":";
                for (int k = 1; k <= static_cast<int>(p.choices.size()); ++k) {
                    text += (k > 1 ? ", " : " ") + NumberText(std::round(ChoiceValue(p, k) * 1e6) / 1e6) +
                            " " + p.choices[k - 1];
                }
                p.explanation = text + " (the nearest is taken)";
                p.dephault = ChoiceValue(p, def.u.pd.dephault);
                p.display.dephault = def.u.pd.dephault;
                params.push_back(p);
                break;
            }
            case PF_Param_CHECKBOX: {
                FreiParam p = Made(d.name, d.name, F0R_PARAM_BOOL, Mapping::Checkbox);
                p.explanation = d.name + ": on from 0.5";
                p.dephault = def.u.bd.dephault ? 1.0 : 0.0;
                p.display.dephault = p.dephault;
                params.push_back(p);
                break;
            }
            case PF_Param_ANGLE:
                params.push_back(Number(d.name, -kFullTurn, kFullTurn, -kFixedLimit, kFixedLimit,
                                        def.u.ad.dephault / 65536.0, "degrees", "°", 1));
                break;
            case PF_Param_FLOAT_SLIDER: {
                const PF_FloatSliderDef& s = def.u.fs_d;
                const bool percent = s.display_flags & PF_ValueDisplayFlag_PERCENT;
                params.push_back(Number(d.name, s.slider_min, s.slider_max, s.valid_min, s.valid_max,
                                        s.dephault, percent ? "per cent" : "pixels", percent ? "%" : "px",
                                        s.precision));
                break;
            }
            case PF_Param_POINT: {
                // Fractions of the frame; the host's point defaults are per cent of the layer.
                const PF_Fixed defaults[2] = {def.u.td.x_dephault, def.u.td.y_dephault};
                for (int axis = 0; axis < 2; ++axis) {
                    const char* side = axis == 0 ? "X" : "Y";
                    FreiParam p = Made(d.name + " " + side, d.name, F0R_PARAM_DOUBLE, Mapping::Linear);
                    p.axis = axis;
                    p.min = -kFixedLimit;
                    p.max = kFixedLimit;
                    p.explanation = d.name + " " + side + ": fraction of the frame " +
                                    (axis == 0 ? "width from the left" : "height from the top") +
                                    ", 0.5 the middle; beyond 0 to 1 outside the frame, up to " +
                                    NumberText(kFixedLimit) + " pixels either way";
                    p.dephault = defaults[axis] / 65536.0 / kPercent;
                    p.display = {"%",
                                 kPercent,
                                 -kPercent,
                                 2 * kPercent,
                                 defaults[axis] / 65536.0,
                                 1,
                                 d.name + " " + side + " in per cent of the frame " +
                                     (axis == 0 ? "width from the left" : "height from the top") +
                                     ", 50 the middle; beyond 0 to 100 outside the frame"};
                    params.push_back(p);
                }
                break;
            }
            default: break;
        }
    }
    return params;
}

double ChoiceValue(const FreiParam& p, int k) {
    const int n = static_cast<int>(p.choices.size());
    return n <= 1 ? 0.0 : static_cast<double>(k - 1) / (n - 1);
}

double EffectValue(const FreiParam& p, double x, double extent) {
    switch (p.mapping) {
        case Mapping::Choice: {
            const int n = static_cast<int>(p.choices.size());
            return 1 + std::round(std::clamp(x, 0.0, 1.0) * (n - 1));
        }
        case Mapping::Checkbox: return x >= 0.5 ? 1 : 0;
        case Mapping::Linear: {
            const double scale = p.axis < 0 ? p.scale : extent;
            // Clamped before it is scaled, so that 1e308 or an infinity stays finite.
            const double v = std::clamp(x, p.min / scale, p.max / scale) * scale;
            return std::clamp(Snap(v), p.min, p.max);
        }
    }
    return 0;
}

double FreiValue(const FreiParam& p, double value, double extent) {
    switch (p.mapping) {
        case Mapping::Choice: return ChoiceValue(p, static_cast<int>(value));
        case Mapping::Checkbox: return value != 0 ? 1.0 : 0.0;
        case Mapping::Linear: return value / (p.axis < 0 ? p.scale : extent);
    }
    return 0;
}

}  // namespace zm::frei0r
