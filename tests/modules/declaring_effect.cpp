// A stand-in effect for the host's gates: its Global Setup declares the flags it is built with
// (ZM_OUT_FLAGS, ZM_OUT_FLAGS2), it publishes no parameters, and its renders, classic and
// SmartFX, copy the input to the output at whatever depth the host hands over. Unless it
// declares threaded rendering, a render command that starts while another runs fails, as an
// effect that keeps state between calls would. Built with ZM_WRITES_INPUT it then turns the
// first pixel of the input it was handed white, as a faulty effect might. It counts the Global
// Setups and Params Setups it was sent in zm_setups_sent, which it exports.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "AE_Effect.h"
#include "AE_EffectSuites.h"

namespace {

std::atomic<int> rendering{0};

size_t PixelBytes(SPBasicSuite* basic, const PF_EffectWorld* world) {
    const void* suite = nullptr;
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    if (basic->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &suite) == kSPNoError && suite != nullptr) {
        static_cast<const PF_WorldSuite2*>(suite)->PF_GetPixelFormat(world, &format);
        basic->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
    }
    return format == PF_PixelFormat_ARGB128  ? sizeof(PF_PixelFloat)
           : format == PF_PixelFormat_ARGB64 ? sizeof(PF_Pixel16)
                                             : sizeof(PF_Pixel);
}

// What ZM_WRITES_INPUT does to the input once it is copied.
void Scribble([[maybe_unused]] PF_EffectWorld* in, [[maybe_unused]] size_t pixel) {
#ifdef ZM_WRITES_INPUT
    if (in->width > 0 && in->height > 0) std::memset(in->data, 0xFF, pixel);
#endif
}

// Copies into out the pixels of in that lie at (left, top) and on.
void Copy(const PF_EffectWorld* in, A_long left, A_long top, PF_EffectWorld* out, size_t pixel) {
    for (A_long y = 0; y < out->height; ++y) {
        const char* from =
            reinterpret_cast<const char*>(in->data) + static_cast<ptrdiff_t>(y + top) * in->rowbytes;
        char* to = reinterpret_cast<char*>(out->data) + static_cast<ptrdiff_t>(y) * out->rowbytes;
        std::memcpy(to, from + static_cast<size_t>(left) * pixel, static_cast<size_t>(out->width) * pixel);
    }
}

PF_Err Render(PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output, PF_Cmd cmd,
              void* extra) {
    switch (cmd) {
        case PF_Cmd_RENDER:
            Copy(&params[0]->u.ld, in->output_origin_x, in->output_origin_y, output,
                 PixelBytes(in->pica_basicP, output));
            Scribble(&params[0]->u.ld, PixelBytes(in->pica_basicP, output));
            return PF_Err_NONE;
        case PF_Cmd_SMART_PRE_RENDER: {
            auto* pre = static_cast<PF_PreRenderExtra*>(extra);
            PF_CheckoutResult result{};
            const PF_Err err =
                pre->cb->checkout_layer(in->effect_ref, 0, 0, &pre->input->output_request, in->current_time,
                                        in->time_step, in->time_scale, &result);
            if (err != PF_Err_NONE) return err;
            pre->output->result_rect = pre->output->max_result_rect = result.result_rect;
            return PF_Err_NONE;
        }
        case PF_Cmd_SMART_RENDER: {
            auto* smart = static_cast<PF_SmartRenderExtra*>(extra);
            PF_EffectWorld* input = nullptr;
            PF_EffectWorld* world = nullptr;
            PF_Err err = smart->cb->checkout_layer_pixels(in->effect_ref, 0, &input);
            if (err != PF_Err_NONE) return err;
            err = smart->cb->checkout_output(in->effect_ref, &world);
            if (err == PF_Err_NONE) Copy(input, 0, 0, world, PixelBytes(in->pica_basicP, world));
            if (err == PF_Err_NONE) Scribble(input, PixelBytes(in->pica_basicP, world));
            smart->cb->checkin_layer_pixels(in->effect_ref, 0);
            return err;
        }
        default: (void)out; return PF_Err_NONE;
    }
}

}  // namespace

extern "C" {

DllExport std::atomic<int> zm_setups_sent{0};

DllExport PF_Err PluginDataEntryFunction2(PF_PluginDataPtr data, PF_PluginDataCB2 callback, SPBasicSuite*,
                                          const char*, const char*) {
    auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
    return callback(data, text("Declaring Effect"), text("Declaring_Effect"), text("Tests"),
                    text("EffectMain"), 0x65464B54, PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS, 8, text(""));
}

DllExport PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                            PF_LayerDef* output, void* extra) {
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            ++zm_setups_sent;
            out->out_flags = ZM_OUT_FLAGS;
            out->out_flags2 = ZM_OUT_FLAGS2;
            return PF_Err_NONE;
        case PF_Cmd_PARAMS_SETUP:
            ++zm_setups_sent;
            out->num_params = 1;
            return PF_Err_NONE;
        case PF_Cmd_RENDER:
        case PF_Cmd_SMART_PRE_RENDER:
        case PF_Cmd_SMART_RENDER: {
            constexpr bool threaded = (ZM_OUT_FLAGS2 & PF_OutFlag2_SUPPORTS_THREADED_RENDERING) != 0;
            const bool alone = rendering.fetch_add(1) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(threaded ? 0 : 5));
            const PF_Err err = alone || threaded ? Render(in, out, params, output, cmd, extra)
                                                 : PF_Err(PF_Err_INTERNAL_STRUCT_DAMAGED);
            rendering.fetch_sub(1);
            return err;
        }
        default: return PF_Err_NONE;
    }
}
}
