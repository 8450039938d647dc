/*
 * Checks parameters out into defs and sets a params pointer only on success, so CheckIn returns
 * just those and FirstError can report the others.
 */
#include "shell/ParamCheckouts.h"

#include "shell/LayerSize.h"

ParamCheckouts::ParamCheckouts(PF_InData* in) : in_data(in) {
    for (PF_ParamIndex i = 1; i < PARAM_COUNT; ++i) CheckOut(i);
}

ParamCheckouts::ParamCheckouts(PF_InData* in, unsigned readers) : in_data(in) {
    for (PF_ParamIndex i = 1; i < PARAM_COUNT; ++i) {
        if ((ParamRowOf(i).readers & readers) != 0) CheckOut(i);
    }
}

void ParamCheckouts::CheckOut(PF_ParamIndex index) {
    errors[index] =
        in_data->inter.checkout_param(in_data->effect_ref, index, in_data->current_time,
                                      CheckoutTimeStep(in_data), in_data->time_scale, &defs[index]);
    if (errors[index] == PF_Err_NONE) params[index] = &defs[index];
}

void ParamCheckouts::CheckIn() {
    for (PF_ParamIndex i = 1; i < PARAM_COUNT; ++i) {
        // Clearing the pointer afterwards lets CheckIn run early and again from the destructor
        // without returning a parameter twice.
        if (params[i] != nullptr) in_data->inter.checkin_param(in_data->effect_ref, params[i]);
        params[i] = nullptr;
    }
}

PF_Err ParamCheckouts::FirstError(unsigned readers) const {
    for (PF_ParamIndex i = 1; i < PARAM_COUNT; ++i) {
        // A parameter never checked out still holds error 0 and is passed over here.
        if ((ParamRowOf(i).readers & readers) != 0 && errors[i] != PF_Err_NONE) return errors[i];
    }
    return PF_Err_NONE;
}
