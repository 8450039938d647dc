// The suite handler made on the stack for one command: acquires each host suite on its first
// use, keeps it, and releases everything it acquired when it goes out of scope.
#pragma once

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"

class AEGP_SuiteHandler {
public:
    // Throws the integer PF_Err_BAD_CALLBACK_PARAM when basic is null.
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    // Each throws the integer PF_Err_BAD_CALLBACK_PARAM when the host cannot hand out the suite.
    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1();
    const PF_Iterate8Suite2* Iterate8Suite2();
    const PF_iterate16Suite2* Iterate16Suite2();
    const PF_iterateFloatSuite1* IterateFloatSuite1();

private:
    struct Slot {
        const char* name;
        int32_t version;
        const void* suite;
    };
    enum { SLOT_ANSI, SLOT_ITERATE8, SLOT_ITERATE16, SLOT_ITERATE_FLOAT, SLOT_COUNT };

    const void* Acquire(int slot);

    const SPBasicSuite* basic_;
    Slot slots_[SLOT_COUNT];
};
