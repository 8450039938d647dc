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

std::vector<FreiParam> FreiParamsFor(const std::vector<PublishedParam>& published) {
    std::vector<FreiParam> params;
    for (const PublishedParam& d : published) {
        const std::string& name = d.name();
        switch (d.kind) {
            case ParamKind::Choice: {
                FreiParam p = Made(name, name, F0R_PARAM_DOUBLE, Mapping::Choice);
                p.choices = d.choices;
                std::string text = name + ":";
                for (int k = 1; k <= static_cast<int>(p.choices.size()); ++k) {
                    text += (k > 1 ? ", " : " ") + NumberText(std::round(ChoiceValue(p, k) * 1e6) / 1e6) +
                            " " + p.choices[k - 1];
                }
                p.explanation = text + " (the nearest is taken)";
                p.dephault = ChoiceValue(p, static_cast<int>(d.dephault));
                p.display.dephault = d.dephault;
                params.push_back(p);
                break;
            }
            case ParamKind::Checkbox: {
                FreiParam p = Made(name, name, F0R_PARAM_BOOL, Mapping::Checkbox);
                p.explanation = name + ": on from 0.5";
                p.dephault = d.dephault;
                p.display.dephault = p.dephault;
                params.push_back(p);
                break;
            }
            case ParamKind::Angle:
                params.push_back(Number(name, -kFullTurn, kFullTurn, -kFixedLimit, kFixedLimit, d.dephault,
                                        "degrees", "°", 1));
                break;
            case ParamKind::Number:
                params.push_back(Number(name, d.sliderMin, d.sliderMax, d.min, d.max, d.dephault,
                                        d.percent ? "per cent" : "pixels", d.percent ? "%" : "px",
                                        d.precision));
                break;
            case ParamKind::Point: {
                // Fractions of the frame; the host's point defaults are per cent of the layer.
                const double defaults[2] = {d.dephault, d.dephaultY};
                for (int axis = 0; axis < 2; ++axis) {
                    const char* side = axis == 0 ? "X" : "Y";
                    FreiParam p = Made(name + " " + side, name, F0R_PARAM_DOUBLE, Mapping::Linear);
                    p.axis = axis;
                    p.min = -kFixedLimit;
                    p.max = kFixedLimit;
                    p.explanation = name + " " + side + ": fraction of the frame " +
                                    (axis == 0 ? "width from the left" : "height from the top") +
                                    ", 0.5 the middle; beyond 0 to 1 outside the frame, up to " +
                                    NumberText(kFixedLimit) + " pixels either way";
                    p.dephault = defaults[axis] / kPercent;
                    p.display = {"%",
                                 kPercent,
                                 -kPercent,
                                 2 * kPercent,
                                 defaults[axis],
                                 1,
                                 name + " " + side + " in per cent of the frame " +
                                     (axis == 0 ? "width from the left" : "height from the top") +
                                     ", 50 the middle; beyond 0 to 100 outside the frame"};
                    params.push_back(p);
                }
                break;
            }
            case ParamKind::Other: break;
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
