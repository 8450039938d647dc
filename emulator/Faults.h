// Host misbehaviour that tests can ask for: refused calls, missing suites, failing iteration.
#pragma once

#include <set>
#include <string>

#include "AE_Effect.h"

namespace zm {

struct Faults {
    // add_param refuses its refuseAddParamAt-th call of a command (1-based; 0 = never).
    int refuseAddParamAt = 0;
    PF_Err addParamError = PF_Err_INVALID_CALLBACK;

    // Suites by name that AcquireSuite does not hand out.
    std::set<std::string> missingSuites;

    // iterate_generic runs only this many iterations, then returns genericError (-1 = never).
    int genericFailAfter = -1;
    PF_Err genericError = PF_Err_INTERNAL_STRUCT_DAMAGED;

    // iterate stops after this many rows and returns PF_Interrupt_CANCEL (-1 = never).
    int interruptAfterRows = -1;
};

}  // namespace zm
