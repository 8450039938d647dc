/*
 * Holds the current value or keyframes of each parameter and turns them into the definition an
 * effect sees at a given frame. Text goes through Parse and then, like a value given directly,
 * through Check before anything is stored. Reading runs the other way: At picks or interpolates a
 * value, and DefinitionAt writes it into a copy of the definition in the units of its type. Values
 * stay in doubles at full layer size until that last step, so one stored point serves every
 * downsample factor. No lock guards this state, so setters must not run alongside other calls on
 * the same object.
 */
#include "emulator/ParamValues.h"

#include "emulator/ValueText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zm {

namespace {

// One in 16.16 fixed point: 1.5 is held as 98304.
constexpr double kFixedOne = 65536.0;

bool TakesValue(PF_ParamType type) {
    return type == PF_Param_POPUP || type == PF_Param_CHECKBOX || type == PF_Param_ANGLE ||
           type == PF_Param_FLOAT_SLIDER || type == PF_Param_POINT;
}

bool Interpolates(PF_ParamType type) {
    return type == PF_Param_ANGLE || type == PF_Param_FLOAT_SLIDER || type == PF_Param_POINT;
}

std::string ChoiceList(const ParamDefinition& d) {
    std::string list;
    for (const std::string& c : SplitChoices(d.choices)) list += (list.empty() ? "" : ", ") + c;
    return list;
}

// Whether v, rounded to 16.16 fixed point as the host hands it over, fits: -32768 up to just
// under 32768.
bool FitsFixed(double v) {
    // Rounding comes before the comparison, so a value just under 32768 that would round up to
    // 2147483648 is refused. Infinity and NaN stay non-finite through the multiplication and fail
    // the isfinite test.
    const double fixed = std::round(v * kFixedOne);
    return std::isfinite(fixed) && fixed >= -2147483648.0 && fixed <= 2147483647.0;
}

// v in 16.16 fixed point, held at the least or the most it can be rather than wrapped.
PF_Fixed ToFixed(double v) {
    const double fixed = std::round(v * kFixedOne);
    // clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(fixed)) return 0;
    return static_cast<PF_Fixed>(std::clamp(fixed, -2147483648.0, 2147483647.0));
}

// Starting values come from dephault, not from the definition's value field, and are stored
// without going through Check. A point default of 50 per cent is 3276800 in fixed point; on a
// layer 1920 wide that becomes 50, then 0.5, then x = 960.
ParamValue Default(const PF_ParamDef& def, A_long width, A_long height) {
    switch (def.param_type) {
        case PF_Param_POPUP: return {static_cast<double>(def.u.pd.dephault), 0};
        case PF_Param_CHECKBOX: return {def.u.bd.dephault ? 1.0 : 0.0, 0};
        case PF_Param_ANGLE: return {def.u.ad.dephault / kFixedOne, 0};
        case PF_Param_FLOAT_SLIDER: return {static_cast<double>(def.u.fs_d.dephault), 0};
        case PF_Param_POINT:  // per cent of the layer
            return {def.u.td.x_dephault / kFixedOne / 100.0 * width,
                    def.u.td.y_dephault / kFixedOne / 100.0 * height};
        default: return {};
    }
}

// A position in layer pixels at full size, in the pixels of the layer at factor f.
double Scaled(double v, PF_RationalScale f) {
    // At a factor of 1/2, x = 960 becomes 480.
    return v * static_cast<double>(f.num) / static_cast<double>(f.den);
}

ParamValue Between(PF_ParamType type, ParamValue a, ParamValue b, double t) {
    // A popup halfway between choices 1 and 3 must not pass through choice 2, so such types keep
    // the earlier value. For the others, 10 to 20 at t = 0.25 gives 12.5.
    if (!Interpolates(type)) return a;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

ParamValues::ParamValues(std::vector<ParamDefinition> defs, A_long layerWidth, A_long layerHeight) {
    for (ParamDefinition& d : defs) {
        // Computed before d is moved into the list on the next line.
        const ParamValue dephault = Default(d.def, layerWidth, layerHeight);
        params_.push_back({std::move(d), dephault, {}});
    }
}

std::vector<std::string> ParamValues::Names() const {
    std::vector<std::string> names;
    for (const Param& p : params_) {
        if (TakesValue(p.definition.def.param_type)) names.push_back(p.definition.name);
    }
    return names;
}

// Index 0 is the input layer, so the third stored definition has index 3. Groups count towards the
// index but cannot be found by name, and where names repeat the first parameter that takes a value
// wins.
PF_ParamIndex ParamValues::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < params_.size(); ++i) {
        const Param& p = params_[i];
        if (p.definition.name == name && TakesValue(p.definition.def.param_type)) {
            return static_cast<PF_ParamIndex>(i + 1);
        }
    }
    std::string known;
    for (const std::string& n : Names()) known += (known.empty() ? "" : ", ") + ("\"" + n + "\"");
    throw std::invalid_argument("no parameter named \"" + name + "\"; the parameters are " + known);
}

const ParamValues::Param& ParamValues::Find(const std::string& name) const {
    // Takes the input layer's place back off to get the position in params_. An unknown name
    // throws in IndexOf, before the subscript.
    return params_[IndexOf(name) - 1];
}

ParamValues::Param& ParamValues::Find(const std::string& name) { return params_[IndexOf(name) - 1]; }

void ParamValues::Check(const Param& param, ParamValue v) const {
    const ParamDefinition& d = param.definition;
    const PF_ParamDef& def = d.def;
    const std::string what = d.name + ": ";
    switch (def.param_type) {
        case PF_Param_POPUP:
            // Comparing with floor refuses 2.5, and NaN as well, since NaN differs from itself.
            if (v.x != std::floor(v.x) || v.x < 1 || v.x > def.u.pd.num_choices) {
                throw std::invalid_argument(what + NumberText(v.x) + " is not one of its choices " +
                                            ChoiceList(d) + " (1 to " + std::to_string(def.u.pd.num_choices) +
                                            ")");
            }
            return;
        case PF_Param_CHECKBOX:
            if (v.x != 0 && v.x != 1) {
                throw std::invalid_argument(what + NumberText(v.x) + " is neither off (0) nor on (1)");
            }
            return;
        case PF_Param_FLOAT_SLIDER:
            // Written as the negation of being inside, so that NaN, for which both comparisons are
            // false, is refused.
            if (!(v.x >= def.u.fs_d.valid_min && v.x <= def.u.fs_d.valid_max)) {
                throw std::invalid_argument(what + NumberText(v.x) + " is outside its range " +
                                            NumberText(def.u.fs_d.valid_min) + " to " +
                                            NumberText(def.u.fs_d.valid_max));
            }
            return;
        case PF_Param_ANGLE:
            if (!FitsFixed(v.x)) {
                throw std::invalid_argument(what + NumberText(v.x) +
                                            " degrees is outside the range -32768 to under 32768");
            }
            return;
        case PF_Param_POINT:
            if (!FitsFixed(v.x) || !FitsFixed(v.y)) {
                throw std::invalid_argument(what + NumberText(v.x) + "," + NumberText(v.y) +
                                            " is outside the range -32768 to under 32768 pixels");
            }
            return;
        // The setters do not get here, because Find yields only parameters that take a value.
        default: throw std::invalid_argument(what + "a group takes no value");
    }
}

// Turns text into a value without judging its range: "7" for a popup of three choices parses here
// and is refused by Check when the setter goes on to store it.
ParamValue ParamValues::Parse(const Param& param, const std::string& text) const {
    const ParamDefinition& d = param.definition;
    const PF_ParamType type = d.def.param_type;
    const std::string t = Lower(Trim(text));
    ParamValue v;
    if (type == PF_Param_POPUP) {
        const std::vector<std::string> choices = SplitChoices(d.choices);
        // Names are tried before numbers. With the choices "2|4|8", the text "4" selects the
        // second choice and is not read as choice number 4.
        for (size_t i = 0; i < choices.size(); ++i) {
            if (Lower(choices[i]) == t) return {static_cast<double>(i + 1), 0};
        }
        if (ParseNumber(t, v.x)) return v;
        throw std::invalid_argument(d.name + ": \"" + text + "\" is not one of its choices " + ChoiceList(d) +
                                    " (1 to " + std::to_string(choices.size()) + ")");
    }
    if (type == PF_Param_CHECKBOX) {
        if (t == "on" || t == "true" || t == "yes") return {1, 0};
        if (t == "off" || t == "false" || t == "no") return {0, 0};
        if (ParseNumber(t, v.x)) return v;
        throw std::invalid_argument(d.name + ": \"" + text + "\" is neither on nor off");
    }
    if (type == PF_Param_POINT) {
        // The first comma separates the two numbers: "100,50" gives x = 100 and y = 50.
        const size_t comma = t.find(',');
        if (comma != std::string::npos && ParseNumber(t.substr(0, comma), v.x) &&
            ParseNumber(t.substr(comma + 1), v.y)) {
            return v;
        }
        throw std::invalid_argument(d.name + ": \"" + text + "\" is not a point x,y in layer pixels");
    }
    if (ParseNumber(t, v.x)) return v;
    throw std::invalid_argument(d.name + ": \"" + text + "\" is not a number");
}

void ParamValues::Set(const std::string& name, const std::string& text) {
    Param& p = Find(name);
    Set(name, Parse(p, text));
}

void ParamValues::Set(const std::string& name, ParamValue value) {
    Param& p = Find(name);
    // Check throws before anything is changed, so a refused value leaves the old value and its
    // keyframes in place.
    Check(p, value);
    p.fixed = value;
    p.keys.clear();
}

void ParamValues::SetKey(const std::string& name, double frame, const std::string& text) {
    Param& p = Find(name);
    SetKey(name, frame, Parse(p, text));
}

void ParamValues::SetKey(const std::string& name, double frame, ParamValue value) {
    Param& p = Find(name);
    Check(p, value);
    // A NaN frame would compare false with every key and break the order the searches below and in
    // At depend on.
    if (!std::isfinite(frame)) {
        throw std::invalid_argument(p.definition.name + ": keyframe at frame " + NumberText(frame) +
                                    " is not at a finite frame");
    }
    // Finds the first key at or after frame, which is either the key to replace or the place to
    // insert. Keys at 0, 10 and 20 with a new frame 15 put it before 20. The keys stay sorted,
    // with no two on one frame.
    auto at = std::lower_bound(p.keys.begin(), p.keys.end(), frame,
                               [](const Key& k, double f) { return k.frame < f; });
    if (at != p.keys.end() && at->frame == frame) {
        at->value = value;
    } else {
        p.keys.insert(at, Key{frame, value});
    }
}

ParamValue ParamValues::ValueAt(const std::string& name, double frame) const { return At(Find(name), frame); }

// Keys take precedence over the fixed value, which counts only when there are none. The two end
// tests leave a frame strictly between the first and last key, so both neighbours exist, and as
// key frames are distinct the divisor is not zero. With keys at 10 and 20, frame 15 gives t = 0.5.
ParamValue ParamValues::At(const Param& p, double frame) {
    if (p.keys.empty()) return p.fixed;
    if (frame <= p.keys.front().frame) return p.keys.front().value;
    if (frame >= p.keys.back().frame) return p.keys.back().value;
    auto next = std::upper_bound(p.keys.begin(), p.keys.end(), frame,
                                 [](double f, const Key& k) { return f < k.frame; });
    auto prev = next - 1;
    const double t = (frame - prev->frame) / (next->frame - prev->frame);
    return Between(p.definition.def.param_type, prev->value, next->value, t);
}

PF_ParamDef ParamValues::DefinitionAt(PF_ParamIndex index, double frame,
                                      const DownsampleFactors& factors) const {
    if (index < 1 || index > size()) {
        throw std::out_of_range("no parameter at index " + std::to_string(index));
    }
    const Param& p = params_[index - 1];
    // Works on a copy, so filling in the value leaves the stored definition unchanged. Groups go
    // back as they were added.
    PF_ParamDef def = p.definition.def;
    if (!TakesValue(def.param_type)) return def;
    const ParamValue v = At(p, frame);
    switch (def.param_type) {
        // The cast loses nothing: a popup value is a whole number, either from its integer default
        // or because Check insists on it.
        case PF_Param_POPUP: def.u.pd.value = static_cast<PF_ParamValue>(v.x); break;
        case PF_Param_CHECKBOX: def.u.bd.value = static_cast<PF_ParamValue>(v.x); break;
        case PF_Param_ANGLE: def.u.ad.value = ToFixed(v.x); break;
        case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = v.x; break;
        // Only points are left here, since types without a value returned above. Scaling comes
        // before the conversion, so the position is rounded to fixed point once.
        default:
            def.u.td.x_value = ToFixed(Scaled(v.x, factors.x));
            def.u.td.y_value = ToFixed(Scaled(v.y, factors.y));
    }
    return def;
}

}  // namespace zm
