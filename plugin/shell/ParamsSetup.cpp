#include <cstring>

#include "params/ParamTable.h"
#include "shell/Commands.h"

namespace {

PF_ParamDef MakeDefinition(const ParamRow& row) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = row.type;
    std::strncpy(def.name_do_not_use_directly, row.name, sizeof def.name_do_not_use_directly - 1);
    def.flags = row.flags;
    def.uu.id = row.diskId;
    switch (row.type) {
        case PF_Param_POPUP:
            def.u.pd.value = static_cast<PF_ParamValue>(row.dephault);
            def.u.pd.dephault = static_cast<A_short>(row.dephault);
            def.u.pd.num_choices = row.numChoices;
            def.u.pd.u.namesptr = row.text;
            break;
        case PF_Param_POINT:
            def.u.td.x_value = def.u.td.x_dephault = row.pointX;
            def.u.td.y_value = def.u.td.y_dephault = row.pointY;
            def.u.td.restrict_bounds = 0;
            break;
        case PF_Param_ANGLE: def.u.ad.value = def.u.ad.dephault = static_cast<PF_Fixed>(row.dephault); break;
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = static_cast<float>(row.dephault);
            def.u.fs_d.dephault = static_cast<float>(row.dephault);
            def.u.fs_d.valid_min = row.validMin;
            def.u.fs_d.valid_max = row.validMax;
            def.u.fs_d.slider_min = row.sliderMin;
            def.u.fs_d.slider_max = row.sliderMax;
            def.u.fs_d.precision = row.precision;
            def.u.fs_d.display_flags = row.displayFlags;
            break;
        case PF_Param_CHECKBOX:
            def.u.bd.value = static_cast<PF_ParamValue>(row.dephault);
            def.u.bd.dephault = static_cast<PF_Boolean>(row.dephault);
            def.u.bd.u.nameptr = row.text;
            break;
        default: break;
    }
    return def;
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    PF_Err pending = PF_Err_NONE;
    for (const ParamRow& row : kParamTable) {
        if (row.mode == PARAM_CHAIN && pending != PF_Err_NONE) continue;
        PF_ParamDef def = MakeDefinition(row);
        const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
        if (row.mode == PARAM_STOP) {
            if (err != PF_Err_NONE) return err;
        } else {
            pending = err;
        }
    }
    out_data->num_params = PARAM_COUNT;
    return pending;
}
