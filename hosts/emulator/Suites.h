// The host's basic suite, through which the plug-in acquires every other suite by name and
// version, and the tables of the suites it hands out.
#pragma once

#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"

namespace zm {

SPBasicSuite* BasicSuite();

// The host's utility callbacks, of the host's size: its C library functions and iteration
// served as the suites serve them, every other slot empty.
PF_UtilCallbacks* UtilCallbacks();

// What a callback or suite function this host does not serve does: it answers an error and
// names itself as a fault of the command, never a silent success.
PF_Err NotServed(const char* function);

const PF_ANSICallbacksSuite1* AnsiSuite();
const PF_Iterate8Suite2* Iterate8Suite();
const PF_iterate16Suite2* Iterate16Suite();
const PF_iterateFloatSuite1* IterateFloatSuite();

}  // namespace zm
