#include "cli/effect/EffectParams.h"

#include "emulator/ValueText.h"

namespace zm::cli {

namespace {

double FromFixed(PF_Fixed value) { return value / 65536.0; }

}  // namespace

bool Settable(const EffectParam& param) {
    switch (param.definition.def.param_type) {
        case PF_Param_POPUP:
        case PF_Param_POINT:
        case PF_Param_ANGLE:
        case PF_Param_FLOAT_SLIDER:
        case PF_Param_CHECKBOX: return !param.flag.empty();
        default: return false;
    }
}

std::vector<EffectParam> DescribeParams(const std::vector<ParamDefinition>& definitions) {
    std::vector<EffectParam> params;
    int index = 1;
    for (const ParamDefinition& definition : definitions) {
        EffectParam param;
        param.index = index++;
        param.definition = definition;
        param.flag = FlagName(definition.name);
        if (definition.def.param_type == PF_Param_POPUP) param.choices = SplitChoices(definition.choices);
        params.push_back(std::move(param));
    }
    return params;
}

const EffectParam* FindParam(const std::vector<EffectParam>& params, const std::string& name) {
    std::string wanted = Lower(name);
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
    const PF_ParamDef& def = param.definition.def;
    switch (def.param_type) {
        case PF_Param_POPUP: {
            const int choice = def.u.pd.dephault;
            if (choice >= 1 && choice <= static_cast<int>(param.choices.size())) {
                return Lower(param.choices[choice - 1]);
            }
            return std::to_string(choice);
        }
        case PF_Param_POINT:
            return NumberText(FromFixed(def.u.td.x_dephault)) + "%," +
                   NumberText(FromFixed(def.u.td.y_dephault)) + "%";
        case PF_Param_ANGLE: return NumberText(FromFixed(def.u.ad.dephault));
        case PF_Param_FLOAT_SLIDER: return NumberText(def.u.fs_d.dephault);
        case PF_Param_CHECKBOX: return def.u.bd.dephault ? "on" : "off";
        default: return "";
    }
}

std::string AllowedText(const EffectParam& param) {
    const PF_ParamDef& def = param.definition.def;
    switch (def.param_type) {
        case PF_Param_POPUP: {
            std::string text;
            for (const std::string& choice : param.choices) text += (text.empty() ? "" : "|") + Lower(choice);
            return text;
        }
        case PF_Param_POINT: return "x,y in layer pixels";
        case PF_Param_ANGLE:
            if (def.u.ad.valid_min < def.u.ad.valid_max) {
                return NumberText(FromFixed(def.u.ad.valid_min)) + " to " +
                       NumberText(FromFixed(def.u.ad.valid_max)) + " degrees";
            }
            return "degrees";
        case PF_Param_FLOAT_SLIDER: {
            const bool percent = def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT;
            return NumberText(def.u.fs_d.valid_min) + " to " + NumberText(def.u.fs_d.valid_max) +
                   (percent ? " %" : "");
        }
        case PF_Param_CHECKBOX: return "on|off";
        default: return "";
    }
}

}  // namespace zm::cli
