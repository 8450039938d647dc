/*
 * Answers the two commands that need no frame: one formats the About text into the host's message
 * buffer, the other reports the version and capability flags.
 */
#include "shell/Commands.h"
#include "shell/Identity.h"
#include "suites/AEGP_SuiteHandler.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // The format's three %d take these arguments in order, so 1, 0, 0 reads v1.0.0.
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, ZM_ABOUT_FORMAT, ZM_MAJOR_VERSION,
                                          ZM_MINOR_VERSION, ZM_BUG_VERSION);
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_OutData* out_data) {
    out_data->my_version =
        PF_VERSION(ZM_MAJOR_VERSION, ZM_MINOR_VERSION, ZM_BUG_VERSION, ZM_STAGE_VERSION, ZM_BUILD_VERSION);
    out_data->out_flags = PF_OutFlag_DEEP_COLOR_AWARE;
    out_data->out_flags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_SUPPORTS_SMART_RENDER |
                           PF_OutFlag2_FLOAT_COLOR_AWARE | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
    return PF_Err_NONE;
}
