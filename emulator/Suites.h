// The host's basic suite, through which the plug-in acquires every other suite by name and
// version, and the tables of the suites it hands out.
#pragma once

#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"

namespace zm {

SPBasicSuite* BasicSuite();

const PF_ANSICallbacksSuite1* AnsiSuite();
const PF_Iterate8Suite2* Iterate8Suite();
const PF_iterate16Suite2* Iterate16Suite();
const PF_iterateFloatSuite1* IterateFloatSuite();

}  // namespace zm
