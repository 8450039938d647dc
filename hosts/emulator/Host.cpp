/*
 * Builds the in_data a command sees, calls the module's entry point with it and gathers what the
 * command left behind. Send makes one CommandContext per command, whose handle travels in
 * effect_ref; the callbacks that need the host turn that handle back into the context, and through
 * it reach the parameter list, the injected faults and the cancel hook. The parameter list belongs
 * to the host, so it stays after a command ends and is emptied as the next Params Setup begins.
 */
#include "emulator/Host.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "emulator/CallbackGuard.h"
#include "emulator/Command.h"
#include "emulator/Suites.h"

namespace zm {

namespace {

// The call is counted before the fault is looked up, so with refuseAddParamAt = 2 the first
// definition is added and the second refused without reaching the list. The count starts at 1, so
// a setting of 0 matches no call.
PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    return GuardedCallback([&] {
        CommandContext& command = CommandContext::FromRef(effect_ref);
        const int call = ++command.addParamCalls;
        const Faults* faults = command.host.injected();
        if (faults && faults->refuseAddParamAt == call) {
            command.Fired({FiredFault::Kind::AddParam, faults->addParamError, call});
            return faults->addParamError;
        }
        std::string defect;
        const PF_Err err = command.host.params().Add(index, def, defect);
        if (err != PF_Err_NONE) {
            // A name that fills its field has no terminator, hence the bounded length. The
            // definition may be null here, since Add is given it unchecked.
            const std::string name = def ? std::string(def->name_do_not_use_directly,
                                                       strnlen(def->name_do_not_use_directly,
                                                               sizeof def->name_do_not_use_directly))
                                         : "";
            command.Violation("add_param of \"" + name + "\" refused: " + defect);
        }
        return err;
    });
}

PF_Err Abort(PF_ProgPtr effect_ref) {
    return CommandContext::FromRef(effect_ref).host.Cancelled() ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

PF_Err Progress(PF_ProgPtr, A_long, A_long) { return PF_Err_NONE; }

// A custom interface and the layer's audio are not this host's to give.
PF_Err RegisterUi(PF_ProgPtr, PF_CustomUIInfo*) { return NotServed("register_ui"); }

PF_Err CheckoutLayerAudio(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_UFixed, A_long, A_long,
                          A_long, PF_LayerAudio* audio) {
    // Nulled before refusing, so that a caller that overlooks the error does not go on with an
    // unset handle.
    if (audio != nullptr) *audio = nullptr;
    return NotServed("checkout_layer_audio");
}

PF_Err CheckinLayerAudio(PF_ProgPtr, PF_LayerAudio) { return NotServed("checkin_layer_audio"); }

PF_Err GetAudioData(PF_ProgPtr, PF_LayerAudio, PF_SndSamplePtr*, A_long*, PF_UFixed*, A_long*, A_long*,
                    A_long*) {
    return NotServed("get_audio_data");
}

}  // namespace

HostPolicy PolicyFromEnvironment() {
    const char* strict = std::getenv("ZIRVA_MOSAIC_STRICT_HOST");
    return strict && std::string(strict) == "1" ? HostPolicy::Strict : HostPolicy::Production;
}

Host::Host(const std::string& modulePath, int threads, HostPolicy policy)
    : Host(std::make_shared<const Module>(modulePath), threads, policy) {}

// Delegates for the shared defaults, then adds the module. A null pointer passes here and shows
// only when module() throws.
Host::Host(std::shared_ptr<const Module> module, int threads, HostPolicy policy)
    : Host(NoModule{}, threads, policy) {
    module_ = std::move(module);
}

// Whether faults_ exists is the policy itself: policy() and injected() read nothing else. The
// scales' denominators and time_scale start at 1 because inData is otherwise zeroed and a module
// may divide by them.
Host::Host(NoModule, int threads, HostPolicy policy)
    : faults_(policy == HostPolicy::Strict ? std::make_unique<Faults>() : nullptr), threads_(threads) {
    inData.version = {PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS};
    inData.downsample_x = {1, 1};
    inData.downsample_y = {1, 1};
    inData.pixel_aspect_ratio = {1, 1};
    inData.time_step = 1;
    inData.local_time_step = 1;
    inData.time_scale = 1;
    inData.quality = 1;
}

Host::~Host() = default;

Faults& Host::faults() {
    if (!faults_) throw std::logic_error("a production host injects no faults");
    return *faults_;
}

const Module& Host::module() const {
    if (!module_) throw std::logic_error("this host has no module loaded");
    return *module_;
}

// Works on a copy, so inData keeps no trace of a command. The handle refers to the command, which
// must outlive the record.
PF_InData Host::InDataFor(CommandContext& command) const {
    PF_InData in = inData;
    in.inter.add_param = AddParam;
    in.inter.abort = Abort;
    in.inter.progress = Progress;
    in.inter.register_ui = RegisterUi;
    in.inter.checkout_layer_audio = CheckoutLayerAudio;
    in.inter.checkin_layer_audio = CheckinLayerAudio;
    in.inter.get_audio_data = GetAudioData;
    in.utils = UtilCallbacks();
    in.effect_ref = command.Ref();
    in.pica_basicP = BasicSuite();
    return in;
}

Registration Host::Register(PF_Err callbackResult) {
    return RegisterModule(module(), BasicSuite(), callbackResult);
}

CommandOutcome Host::Send(PF_Cmd cmd, PF_OutData& out, PF_ParamDef** params, PF_LayerDef* output, void* extra,
                          const std::function<void(PF_InData&)>& adjust) {
    // Fetched first, so a host without a module throws before its parameter list is cleared.
    const PF_EffectMainPtr main = module().main();
    CommandContext command(*this);
    PF_InData in = InDataFor(command);
    CommandOutcome outcome;
    // Every Params Setup publishes the effect's whole list afresh.
    if (cmd == PF_Cmd_PARAMS_SETUP) params_.Clear();
    {
        // Iterate_generic receives no in_data and finds its command through this scope, which must
        // therefore span the call. As adjust runs last, it can replace even the callbacks.
        CurrentCommand current(command);
        if (adjust) adjust(in);
        outcome.err = main(cmd, &in, &out, params, output, extra);
    }
    // Checked only after success, as a setup that failed may have stopped partway through its
    // list. The violations must be recorded before Leftovers is read to appear in the outcome.
    if (cmd == PF_Cmd_PARAMS_SETUP && outcome.err == PF_Err_NONE) {
        for (std::string& line : params_.Unfinished(out.num_params))
            command.Violation("Params Setup: " + line);
    }
    outcome.leftovers = command.Leftovers();
    outcome.fired = command.FiredFaults();
    return outcome;
}

}  // namespace zm
