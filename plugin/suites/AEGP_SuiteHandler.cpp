#include "suites/AEGP_SuiteHandler.h"

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic)
    : basic_(basic),
      slots_{{kPFANSISuite, kPFANSISuiteVersion1, nullptr},
             {kPFIterate8Suite, kPFIterate8SuiteVersion2, nullptr},
             {kPFIterate16Suite, kPFIterate16SuiteVersion2, nullptr},
             {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, nullptr}} {
    if (basic_ == nullptr) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    for (Slot& slot : slots_) {
        if (slot.suite != nullptr) basic_->ReleaseSuite(slot.name, slot.version);
    }
}

const void* AEGP_SuiteHandler::Acquire(int slot) {
    Slot& s = slots_[slot];
    if (s.suite == nullptr) {
        const void* suite = nullptr;
        const SPErr err = basic_->AcquireSuite(s.name, s.version, &suite);
        // A refused acquisition hands out nothing, whatever pointer the host wrote, so
        // nothing is given back for it.
        if (err != kSPNoError || suite == nullptr) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
        s.suite = suite;
    }
    return s.suite;
}

const PF_ANSICallbacksSuite1* AEGP_SuiteHandler::ANSICallbacksSuite1() {
    return static_cast<const PF_ANSICallbacksSuite1*>(Acquire(SLOT_ANSI));
}

const PF_Iterate8Suite2* AEGP_SuiteHandler::Iterate8Suite2() {
    return static_cast<const PF_Iterate8Suite2*>(Acquire(SLOT_ITERATE8));
}

const PF_iterate16Suite2* AEGP_SuiteHandler::Iterate16Suite2() {
    return static_cast<const PF_iterate16Suite2*>(Acquire(SLOT_ITERATE16));
}

const PF_iterateFloatSuite1* AEGP_SuiteHandler::IterateFloatSuite1() {
    return static_cast<const PF_iterateFloatSuite1*>(Acquire(SLOT_ITERATE_FLOAT));
}
