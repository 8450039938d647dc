// The effect's parameters as a user sees them: each definition the module published, with the
// command-line flag made from its name and its default, range or choices in words.
#pragma once

#include <string>
#include <vector>

#include "emulator/Description.h"

namespace zm::cli {

struct EffectParam : PublishedParam {
    std::string flag;  // "cell-size" for "Cell Size"; empty for groups and nameless entries
};

// The parameters in the order published.
std::vector<EffectParam> DescribeParams(const std::vector<PublishedParam>& published);

// The parameter a user can set by that name: its host name, or its flag with or without
// the leading dashes, compared without regard to case.
const EffectParam* FindParam(const std::vector<EffectParam>& params, const std::string& name);

// Whether a value can be given for the parameter (not a group or the layer).
bool Settable(const EffectParam& param);

// "popup", "point", "angle", "float slider", "checkbox", "group start", ...
std::string TypeName(PF_ParamType type);

// The default as a user would type it ("100", "hex", "on", "50%,50%").
std::string DefaultText(const EffectParam& param);

// What values are allowed, in words: "2 to 8000", "Square|Diamond|Triangle|Hex", "on|off",
// "x,y in layer pixels", "degrees"; empty for groups.
std::string AllowedText(const EffectParam& param);

}  // namespace zm::cli
