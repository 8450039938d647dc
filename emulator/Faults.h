// Host misbehaviour that tests can ask for: refused calls, missing suites, failing iteration,
// refused checkouts.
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

    // checkout_param refuses this parameter index (0 = never) and leaves the definition alone.
    PF_ParamIndex refuseParamCheckout = 0;
    PF_Err paramCheckoutError = PF_Err_INVALID_INDEX;

    // The pre-render checkout_layer refuses, leaving its result as it was given.
    bool refuseCheckoutLayer = false;
    PF_Err checkoutLayerError = PF_Err_BAD_CALLBACK_PARAM;

    // checkout_layer_pixels and checkout_output: refused with an error, or answering 0 with
    // no world.
    enum class Handout { Given, Refused, Missing };
    Handout layerPixels = Handout::Given;
    PF_Err layerPixelsError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    Handout output = Handout::Given;
    PF_Err outputError = PF_Interrupt_CANCEL;
};

}  // namespace zm
