#include "emulator/ParamList.h"

#include <cstring>

#include "emulator/ValueText.h"

namespace zm {

std::vector<std::string> ChoiceNames(const ParamDefinition& definition) { return SplitChoices(definition.choices); }

PF_Err ParamList::Add(PF_ParamIndex index, const PF_ParamDef* def) {
    if (def == nullptr || index != -1) return PF_Err_BAD_CALLBACK_PARAM;
    ParamDefinition copy;
    std::memcpy(&copy.def, def, sizeof copy.def);  // padding bytes too, as handed over
    copy.name.assign(def->name, strnlen(def->name, sizeof def->name));
    if (def->param_type == PF_Param_POPUP && def->u.pd.u.namesptr) {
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

void ParamList::Clear() {
    std::lock_guard lock(mutex_);
    defs_.clear();
}

std::vector<ParamDefinition> ParamList::Snapshot() const {
    std::lock_guard lock(mutex_);
    return defs_;
}

}  // namespace zm
