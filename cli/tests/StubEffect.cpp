// A stand-in effect for zmosaic's tests: it publishes parameters of its own, so that the
// options zmosaic offers can be seen to come from the module, and every render command fails
// with PF_Err_INTERNAL_STRUCT_DAMAGED. Built without EffectMain (ZM_STUB_WITHOUT_MAIN) it is a
// module that lacks its command entry; ZM_STUB_REGISTRATIONS calls the registration callback
// that many times; ZM_STUB_GLOBAL_SETUP_FAILS fails Global Setup; ZM_STUB_CRASH_IN crashes in
// that command.
#include <csignal>
#include <cstring>

#include "AE_Effect.h"

extern "C" {

__attribute__((visibility("default"))) PF_Err PluginDataEntryFunction2(PF_PluginDataPtr data,
                                                                       PF_PluginDataCB2 callback,
                                                                       SPBasicSuite*, const char*,
                                                                       const char*) {
#ifndef ZM_STUB_REGISTRATIONS
#define ZM_STUB_REGISTRATIONS 1
#endif
    auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
    for (int i = 0; i < ZM_STUB_REGISTRATIONS; ++i) {
        if (PF_Err err = callback(data, text("Stub Effect"), text("Stub_Effect"), text("Tests"),
                                  text("EffectMain"), 0x65464B54, 13, 29, 8, text(""))) {
            return err;
        }
    }
    return PF_Err_NONE;
}

#ifndef ZM_STUB_WITHOUT_MAIN
__attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                         PF_ParamDef**, PF_LayerDef*, void*) {
#ifdef ZM_STUB_CRASH_IN
    if (cmd == ZM_STUB_CRASH_IN) std::raise(SIGSEGV);
#endif
    switch (cmd) {
#ifdef ZM_STUB_GLOBAL_SETUP_FAILS
        case PF_Cmd_GLOBAL_SETUP: return PF_Err_OUT_OF_MEMORY;
#else
        case PF_Cmd_GLOBAL_SETUP:
            // What the effect itself declares, so that the host serves the stub the same paths.
            out->out_flags = PF_OutFlag_DEEP_COLOR_AWARE;
            out->out_flags2 = PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
                              PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
            return PF_Err_NONE;
#endif
        case PF_Cmd_PARAMS_SETUP: {
            PF_ParamDef def;
            std::memset(&def, 0, sizeof def);
            def.param_type = PF_Param_FLOAT_SLIDER;
            std::strcpy(def.name_do_not_use_directly, "Tile Count");
            def.u.fs_d.value = def.u.fs_d.dephault = 3;
            def.u.fs_d.valid_min = def.u.fs_d.slider_min = 1;
            def.u.fs_d.valid_max = def.u.fs_d.slider_max = 9;
            def.uu.id = 1;
            if (PF_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
            out->num_params = 2;
            return PF_Err_NONE;
        }
        case PF_Cmd_RENDER:
        case PF_Cmd_SMART_PRE_RENDER:
        case PF_Cmd_SMART_RENDER: return PF_Err_INTERNAL_STRUCT_DAMAGED;
        default: return PF_Err_NONE;
    }
}
#endif
}
