// The handlers of the commands the effect answers.
#pragma once

#include "AE_Effect.h"

// A handler may throw a PF_Err or std::bad_alloc instead of returning a code, because EffectMain
// catches both before they can reach the host.
PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_OutData* out_data);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                      PF_PreRenderExtra* extra);
PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra);
