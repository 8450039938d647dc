// A stand-in effect for zmosaic's tests: it publishes parameters of its own, so that the
// options zmosaic offers can be seen to come from the module, and every render command fails
// with PF_Err_INTERNAL_STRUCT_DAMAGED. Built without EffectMain (ZM_STUB_WITHOUT_MAIN) it is a
// module that lacks its command entry; ZM_STUB_REGISTRATIONS calls the registration callback
// that many times; ZM_STUB_GLOBAL_SETUP_FAILS fails Global Setup; ZM_STUB_CRASH_IN crashes in
// that command. ZM_STUB_NAME, ZM_STUB_CATEGORY, ZM_STUB_ENTRY, ZM_STUB_API_VERSION and
// ZM_STUB_URL replace what it registers. ZM_STUB_EXIT_IN ends the process in that command with
// exit(0), and ZM_STUB_HANG_IN never returns from it, heeding no abort; ZM_STUB_RENDERS_NOTHING
// returns from every render command with success, having rendered nothing.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "AE_Effect.h"

#ifndef ZM_STUB_NAME
#define ZM_STUB_NAME "Stub Effect"
#endif
#ifndef ZM_STUB_CATEGORY
#define ZM_STUB_CATEGORY "Tests"
#endif
#ifndef ZM_STUB_ENTRY
#define ZM_STUB_ENTRY "EffectMain"
#endif
#ifndef ZM_STUB_URL
#define ZM_STUB_URL ""
#endif
#ifndef ZM_STUB_API_VERSION
#define ZM_STUB_API_VERSION 13
#endif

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
        if (PF_Err err =
                callback(data, text(ZM_STUB_NAME), text("Stub_Effect"), text(ZM_STUB_CATEGORY),
                         text(ZM_STUB_ENTRY), 0x65464B54, ZM_STUB_API_VERSION, 29, 8, text(ZM_STUB_URL))) {
            return err;
        }
    }
    return PF_Err_NONE;
}

#ifndef ZM_STUB_WITHOUT_MAIN
__attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                         PF_ParamDef**, PF_LayerDef*, void* extra) {
#ifdef ZM_STUB_CRASH_IN
    if (cmd == ZM_STUB_CRASH_IN) std::raise(SIGSEGV);
#endif
#ifdef ZM_STUB_EXIT_IN
    if (cmd == ZM_STUB_EXIT_IN) std::exit(0);
#endif
#ifdef ZM_STUB_HANG_IN
    while (cmd == ZM_STUB_HANG_IN) sleep(1);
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
        case PF_Cmd_SMART_RENDER:
#ifdef ZM_STUB_RENDERS_NOTHING
            // The whole request promised, then nothing rendered and no output taken.
            if (cmd == PF_Cmd_SMART_PRE_RENDER) {
                auto* pre = static_cast<PF_PreRenderExtra*>(extra);
                pre->output->result_rect = pre->output->max_result_rect = pre->input->output_request.rect;
            }
            return PF_Err_NONE;
#else
            (void)extra;
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
#endif
        default: return PF_Err_NONE;
    }
}
#endif
}
