// The parameters a command checks out at the frame's time, checked back in on every way out.
#pragma once

#include "AE_Effect.h"
#include "params/ParamTable.h"

// Entry 0 stays null and so does every one not checked out or whose checkout failed.
struct ParamCheckouts {
    PF_InData* in_data;
    PF_ParamDef defs[PARAM_COUNT] = {};
    PF_ParamDef* params[PARAM_COUNT] = {};
    PF_Err errors[PARAM_COUNT] = {};

    // Every parameter after the input layer.
    explicit ParamCheckouts(PF_InData* in);
    // Those that one of readers reads, in their order.
    ParamCheckouts(PF_InData* in, unsigned readers);
    ~ParamCheckouts() { CheckIn(); }
    ParamCheckouts(const ParamCheckouts&) = delete;
    ParamCheckouts& operator=(const ParamCheckouts&) = delete;

    void CheckIn();

    // The error of the first parameter one of readers reads that could not be had, else 0.
    PF_Err FirstError(unsigned readers) const;

private:
    void CheckOut(PF_ParamIndex index);
};
