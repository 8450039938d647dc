/*
 * Keeps the parameter definitions an effect hands over, after testing each against the host's
 * rules and against those already accepted. Add runs the type's own test, then stores a copy whose
 * strings belong to the list. Unfinished looks at the list as a whole once the effect has stopped
 * adding, for faults that no single definition shows. The list is read and changed under mutex_,
 * and Snapshot gives callers a copy to use without it.
 */
#include "emulator/ParamList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "emulator/ValueText.h"

namespace zm {

std::vector<std::string> ChoiceNames(const ParamDefinition& definition) {
    return SplitChoices(definition.choices);
}

namespace {

// Group starts minus group ends: start, start, end gives 1. Add refuses an end when this is 0, so
// the stored list never counts below zero.
int OpenGroups(const std::vector<ParamDefinition>& defs) {
    int open = 0;
    for (const ParamDefinition& d : defs) {
        if (d.def.param_type == PF_Param_GROUP_START) ++open;
        if (d.def.param_type == PF_Param_GROUP_END) --open;
    }
    return open;
}

// The names are tested for null before a string is built from them, and their number must equal
// num_choices: "A|B|C" with num_choices 2 is refused. Choices count from 1, so a default or value
// of 0 is refused too.
std::string PopupDefect(const PF_PopupDef& pd) {
    if (pd.num_choices < 1) return "a popup needs at least one choice, not " + std::to_string(pd.num_choices);
    if (pd.u.namesptr == nullptr) return "a popup without its choice names";
    const std::string names = pd.u.namesptr;
    const long count = static_cast<long>(SplitChoices(names).size());
    if (count != pd.num_choices) {
        return "the popup names " + std::to_string(count) + " choices, \"" + std::string(names) +
               "\", for num_choices " + std::to_string(pd.num_choices);
    }
    const std::string range = " is not a choice from 1 to " + std::to_string(pd.num_choices);
    if (pd.dephault < 1 || pd.dephault > pd.num_choices)
        return "default " + std::to_string(pd.dephault) + range;
    if (pd.value < 1 || pd.value > pd.num_choices) return "value " + std::to_string(pd.value) + range;
    return "";
}

std::string SliderDefect(const PF_FloatSliderDef& fs) {
    const double numbers[] = {fs.value,      fs.valid_min,  fs.valid_max,
                              fs.slider_min, fs.slider_max, fs.dephault};
    // This has to come first: a comparison with NaN is false, so a NaN bound would pass every
    // range test below.
    for (double v : numbers) {
        if (!std::isfinite(v)) return "a slider bound, default or value is not a finite number";
    }
    const std::string valid = " " + NumberText(fs.valid_min) + " to " + NumberText(fs.valid_max);
    if (fs.valid_min > fs.valid_max) return "valid range" + valid + " runs backwards";
    if (fs.slider_min > fs.slider_max) {
        return "slider range " + NumberText(fs.slider_min) + " to " + NumberText(fs.slider_max) +
               " runs backwards";
    }
    // The slider may cover part of the valid range but not reach past it: 0 to 100 within 0 to
    // 1000 passes, -10 to 100 does not.
    if (fs.slider_min < fs.valid_min || fs.slider_max > fs.valid_max) {
        return "slider range " + NumberText(fs.slider_min) + " to " + NumberText(fs.slider_max) +
               " leaves the valid range" + valid;
    }
    if (fs.dephault < fs.valid_min || fs.dephault > fs.valid_max) {
        return "default " + NumberText(fs.dephault) + " is outside the valid range" + valid;
    }
    if (fs.value < fs.valid_min || fs.value > fs.valid_max) {
        return "value " + NumberText(fs.value) + " is outside the valid range" + valid;
    }
    return "";
}

// What a host refuses in a definition added after defs; empty when it accepts it.
std::string Defect(const PF_ParamDef& def, const std::vector<ParamDefinition>& defs) {
    // strnlen returns the full size of the array only when it holds no terminator, so a name that
    // fills the array to its last byte is refused.
    if (strnlen(def.name_do_not_use_directly, sizeof def.name_do_not_use_directly) ==
        sizeof def.name_do_not_use_directly) {
        return "the name does not end within the host's " + std::to_string(PF_MAX_EFFECT_PARAM_NAME_LEN) +
               " characters";
    }
    if (def.param_type < PF_Param_LAYER || def.param_type > PF_Param_BUTTON) {
        return "unknown parameter type " + std::to_string(def.param_type);
    }
    if (def.uu.id < 1) return "disk id " + std::to_string(def.uu.id) + " is not positive";
    // Disk ids are unique across the whole list, group starts and ends included.
    for (const ParamDefinition& d : defs) {
        if (d.def.uu.id == def.uu.id)
            return "disk id " + std::to_string(def.uu.id) + " is taken by \"" + d.name + "\"";
    }
    switch (def.param_type) {
        case PF_Param_POPUP: return PopupDefect(def.u.pd);
        case PF_Param_FLOAT_SLIDER: return SliderDefect(def.u.fs_d);
        case PF_Param_CHECKBOX:
            if (def.u.bd.dephault != 0 && def.u.bd.dephault != 1) {
                return "checkbox default " + std::to_string(def.u.bd.dephault) + " is neither 0 nor 1";
            }
            return def.u.bd.u.nameptr == nullptr ? "a checkbox without its label text" : "";
        // defs holds only what came before this definition, so the end needs a start that is
        // already stored and still open.
        case PF_Param_GROUP_END: return OpenGroups(defs) > 0 ? "" : "a group end without a group start";
        default: return "";
    }
}

}  // namespace

// defect is overwritten in each case, and an accepted definition leaves it empty. A refused one
// leaves the list as it was.
PF_Err ParamList::Add(PF_ParamIndex index, const PF_ParamDef* def, std::string& defect) {
    if (def == nullptr) {
        defect = "no definition";
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index != -1) {
        defect = "index " + std::to_string(index) + ", where only -1 (append) is accepted";
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    {
        std::lock_guard lock(mutex_);
        defect = Defect(*def, defs_);
    }
    if (!defect.empty()) return PF_Err_BAD_CALLBACK_PARAM;
    ParamDefinition copy;
    std::memcpy(&copy.def, def, sizeof copy.def);  // padding bytes too, as handed over
    copy.name.assign(def->name_do_not_use_directly,
                     strnlen(def->name_do_not_use_directly, sizeof def->name_do_not_use_directly));
    if (def->param_type == PF_Param_POPUP && def->u.pd.u.namesptr) {
        // The text is copied and the pointer cleared, so a stored definition does not depend on
        // how long the effect keeps its string. Readers take the names from choices; the pointer
        // in def is null.
        copy.choices = def->u.pd.u.namesptr;
        copy.def.u.pd.u.namesptr = nullptr;
    }
    if (def->param_type == PF_Param_CHECKBOX && def->u.bd.u.nameptr) {
        copy.label = def->u.bd.u.nameptr;
        copy.def.u.bd.u.nameptr = nullptr;
    }
    std::lock_guard lock(mutex_);
    defs_.push_back(std::move(copy));
    return PF_Err_NONE;
}

std::vector<std::string> ParamList::Unfinished(A_long numParams) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    if (const int open = OpenGroups(defs_); open > 0) {
        lines.push_back(std::to_string(open) + " parameter group(s) started and never ended");
    }
    // The input layer counts as a parameter though it is never added: three added definitions call
    // for a num_params of 4.
    const A_long expected = static_cast<A_long>(defs_.size()) + 1;
    if (numParams != expected) {
        lines.push_back("num_params is " + std::to_string(numParams) + " for " +
                        std::to_string(defs_.size()) + " parameters added and the input layer");
    }
    return lines;
}

void ParamList::Clear() {
    std::lock_guard lock(mutex_);
    defs_.clear();
}

std::vector<ParamDefinition> ParamList::Snapshot() const {
    std::lock_guard lock(mutex_);
    return defs_;
}

}  // namespace zm
