// The module's two exported functions: registration, and the command entry that dispatches
// every request and turns a failure inside a handler into the code returned to the host.
#include <new>

#include "shell/Commands.h"
#include "shell/Identity.h"

extern "C" DllExport PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr,
                                                     PF_PluginDataCB2 inPluginDataCallBackPtr,
                                                     SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                                     const char* inHostVersion) {
    (void)inSPBasicSuitePtr;
    (void)inHostName;
    (void)inHostVersion;
    // The host takes its strings as unsigned bytes.
    auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
    // The "EffectMain" string must match the name of the exported function below, since the host
    // looks the command entry up by it.
    return inPluginDataCallBackPtr(inPtr, text(ZM_DISPLAY_NAME), text(ZM_MATCH_NAME), text(ZM_MAKER_LABEL),
                                   text("EffectMain"), ZM_PLUGIN_KIND, ZM_API_VERSION, ZM_API_SUBVERSION,
                                   ZM_RESERVED_INFO, text(""));
}

namespace {

// The type behind extra depends on cmd, so each cast is valid only in its own case; the other
// commands leave extra unread.
PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output, void* extra) {
    switch (cmd) {
        case PF_Cmd_ABOUT: return About(in_data, out_data);
        case PF_Cmd_GLOBAL_SETUP: return GlobalSetup(out_data);
        case PF_Cmd_PARAMS_SETUP: return ParamsSetup(in_data, out_data);
        case PF_Cmd_RENDER: return Render(in_data, params, output);
        case PF_Cmd_SMART_PRE_RENDER:
            return SmartPreRender(in_data, out_data, params, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER: return SmartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
        // A command without a handler reports success, so the host does not take it for a failure.
        default: return PF_Err_NONE;
    }
}

bool IsSmartCommand(PF_Cmd cmd) { return cmd == PF_Cmd_SMART_PRE_RENDER || cmd == PF_Cmd_SMART_RENDER; }

}  // namespace

extern "C" DllExport PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                       PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    // The host calls through a C interface, so no exception may leave this function; the catches
    // run from the specific to the general.
    try {
        return Dispatch(cmd, in_data, out_data, params, output, extra);
    } catch (PF_Err err) {
        // Code below throws the host's own error codes, and they are returned unchanged.
        return err;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported by command: PF_Cmd_RENDER gives PF_Err_OUT_OF_MEMORY,
        // while PF_Cmd_SMART_RENDER gives PF_Err_INTERNAL_STRUCT_DAMAGED.
        return IsSmartCommand(cmd) ? PF_Err(PF_Err_INTERNAL_STRUCT_DAMAGED) : PF_Err(PF_Err_OUT_OF_MEMORY);
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
