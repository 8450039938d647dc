// Host misbehaviour that tests can ask for: refused calls, missing suites, failing iteration,
// refused checkouts, less input granted than asked for. A host answers every one of them
// without breaking its contract; whenever one takes effect it is noted on the command
// (CommandOutcome::fired).
#pragma once

#include <set>
#include <string>
#include <utility>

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

    // The pre-render checkout_layer grants less than the request clipped to the layer: each
    // side moved in by grantInset, the rectangle moved by the grant shift and clipped to the
    // layer again, or nothing at all. Smart Render's pixels are those of the grant.
    enum class Grant { Asked, Smaller, Shifted, Empty };
    Grant grant = Grant::Asked;
    A_long grantInset = 1;
    A_long grantShiftX = 1;
    A_long grantShiftY = 1;

    // checkout_layer_pixels and checkout_output: refused with an error, or answering 0 with
    // no world.
    enum class Handout { Given, Refused, Missing };
    Handout layerPixels = Handout::Given;
    PF_Err layerPixelsError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    Handout output = Handout::Given;
    PF_Err outputError = PF_Interrupt_CANCEL;
};

// A fault that took effect during a command: what the host did and the code it answered with
// (0 when it answered without an error, as a missing world or a smaller grant does).
struct FiredFault {
    enum class Kind {
        AddParam,          // index: the call, 1-based
        MissingSuite,      // suite: the name asked for
        GenericIteration,  // index: the iterations run
        Interrupt,         // index: the rows done
        ParamCheckout,     // index: the parameter
        CheckoutLayer,
        LayerGrant,
        LayerPixels,
        Output
    };
    FiredFault(Kind k, PF_Err e = PF_Err_NONE, A_long i = 0, std::string s = {})
        : kind(k), err(e), index(i), suite(std::move(s)) {}

    Kind kind;
    PF_Err err;
    A_long index;
    std::string suite;
};

}  // namespace zm
