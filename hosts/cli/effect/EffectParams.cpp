/*
 * Puts a command-line flag beside each published parameter and words its type, default and allowed
 * values for the user. Settable decides which parameters can take a value, and FindParam searches
 * only among those. The default and allowed texts follow the parameter's kind, while the type name
 * follows its raw PF_ParamType.
 */
#include "cli/effect/EffectParams.h"

#include "emulator/ValueText.h"

namespace zm::cli {

bool Settable(const EffectParam& param) { return param.kind != ParamKind::Other && !param.flag.empty(); }

std::vector<EffectParam> DescribeParams(const std::vector<PublishedParam>& published) {
    std::vector<EffectParam> params;
    for (const PublishedParam& p : published) {
        params.push_back({p, FlagName(p.name())});
    }
    return params;
}

// The pointer leads into params and holds only as long as that vector is unchanged; it is null
// when nothing settable fits.
const EffectParam* FindParam(const std::vector<EffectParam>& params, const std::string& name) {
    std::string wanted = Lower(name);
    // "--Cell-Size" becomes "cell-size" here and so matches the flag. If two settable parameters
    // fit, the first published wins.
    if (wanted.rfind("--", 0) == 0) wanted.erase(0, 2);
    for (const EffectParam& param : params) {
        if (!Settable(param)) continue;
        if (Lower(param.definition.name) == wanted || param.flag == wanted) return &param;
    }
    return nullptr;
}

std::string TypeName(PF_ParamType type) {
    switch (type) {
        case PF_Param_LAYER: return "layer";
        case PF_Param_SLIDER: return "slider";
        case PF_Param_FIX_SLIDER: return "fixed slider";
        case PF_Param_ANGLE: return "angle";
        case PF_Param_CHECKBOX: return "checkbox";
        case PF_Param_COLOR: return "color";
        case PF_Param_POINT: return "point";
        case PF_Param_POPUP: return "popup";
        case PF_Param_FLOAT_SLIDER: return "float slider";
        case PF_Param_GROUP_START: return "group start";
        case PF_Param_GROUP_END: return "group end";
        default: return "type " + std::to_string(type);
    }
}

std::string DefaultText(const EffectParam& param) {
    switch (param.kind) {
        case ParamKind::Choice: {
            const int choice = static_cast<int>(param.dephault);
            // Choices count from 1: a default of 2 among four shows choices[1]. A number outside
            // the list is shown as it is, since using it as an index would read past the vector.
            if (choice >= 1 && choice <= static_cast<int>(param.choices.size())) {
                return Lower(param.choices[choice - 1]);
            }
            return std::to_string(choice);
        }
        // A point's default is kept as percentages of the layer, though AllowedText speaks of
        // pixels; InLayerPixels takes both forms.
        case ParamKind::Point: return NumberText(param.dephault) + "%," + NumberText(param.dephaultY) + "%";
        case ParamKind::Angle:
        case ParamKind::Number: return NumberText(param.dephault);
        case ParamKind::Checkbox: return param.dephault != 0 ? "on" : "off";
        case ParamKind::Other: return "";
    }
    return "";
}

std::string AllowedText(const EffectParam& param) {
    switch (param.kind) {
        case ParamKind::Choice: {
            std::string text;
            for (const std::string& choice : param.choices) text += (text.empty() ? "" : "|") + Lower(choice);
            return text;
        }
        case ParamKind::Point: return "x,y in layer pixels";
        case ParamKind::Angle:
            // Without a real range, when min is not below max, only the unit is shown.
            if (param.min < param.max)
                return NumberText(param.min) + " to " + NumberText(param.max) + " degrees";
            return "degrees";
        case ParamKind::Number:
            return NumberText(param.min) + " to " + NumberText(param.max) + (param.percent ? " %" : "");
        case ParamKind::Checkbox: return "on|off";
        case ParamKind::Other: return "";
    }
    return "";
}

}  // namespace zm::cli
