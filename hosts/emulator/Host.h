// The host emulator for one effect: loads the module, sends it commands with the records and
// callbacks the host would give, and tells what each command left checked out or acquired.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Faults.h"
#include "emulator/HostThreads.h"
#include "emulator/Module.h"
#include "emulator/ParamList.h"
#include "emulator/World.h"

namespace zm {

struct CommandContext;

struct CommandOutcome {
    PF_Err err = PF_Err_NONE;
    // What the command did not give back, and what it did that a strict host refuses, one
    // line each.
    std::vector<std::string> leftovers;
    std::vector<FiredFault> fired;  // the host's faults that took effect, in order
};

// How closely the host watches the module. Either host keeps the host's contract and every
// check that keeps its caller safe and its answers true: definitions checked as they are
// added and Params Setup's list as it ends, worlds within their bounds, guarded callbacks,
// what a command did not give back (suites, parameters, layer pixels, check-ins of nothing),
// writes past the output's rows, the user's cancel.
//
// Strict, the tests' host and the default, also injects the faults a test asks for
// (faults()), runs a test's hooks on every command's in_data and every definition it hands
// over (RenderOptions::adjust and adjustParam), and hands the module its input as copies that
// it compares when they come back, so that a module writing its input is caught. Production,
// the host of zmosaic and the adapters, does none of that: it hands the input layer over as
// it is where it can (the whole layer, in its own layout), a copy it does not compare where
// it cannot.
enum class HostPolicy { Production, Strict };

// Strict when the environment variable ZIRVA_MOSAIC_STRICT_HOST is "1", which the tests of
// the tools set for the programs they run; Production for anything else.
HostPolicy PolicyFromEnvironment();

// Asks for a host without a module, whose commands run code linked into the caller
// (see CommandScope).
struct NoModule {};

class Host {
public:
    // threads counts the command's own thread; 0 means one per core. Every render of this host,
    // and every frame rendered at once, runs on these threads.
    explicit Host(const std::string& modulePath, int threads = 0, HostPolicy policy = HostPolicy::Strict);
    // A host of a module loaded before, which other hosts may share.
    explicit Host(std::shared_ptr<const Module> module, int threads = 0,
                  HostPolicy policy = HostPolicy::Strict);
    explicit Host(NoModule, int threads = 0, HostPolicy policy = HostPolicy::Strict);
    ~Host();

    // Register, Send and Apply need a module; they throw std::logic_error without one.
    const Module& module() const;
    HostThreads& threads() { return threads_; }
    // What the worlds the host makes for its commands are made with: its kept buffers and
    // its threads.
    WorldSource worlds() { return {worldBuffers_, &threads_}; }
    // Takes the buffers of the worlds to come from a keeper shared with other hosts: what a
    // render of one gives back serves the next render of any, as effects in one process
    // share its memory.
    void ShareWorldBuffers(std::shared_ptr<WorldBuffers> buffers) { worldBuffers_ = std::move(buffers); }
    ParamList& params() { return params_; }

    Registration Register(PF_Err callbackResult = PF_Err_NONE);

    // Sends one command. in_data is a copy of inData with the host's callbacks, suites and
    // the command's handle filled in; adjust, when given, may change it just before the call.
    CommandOutcome Send(PF_Cmd cmd, PF_OutData& out, PF_ParamDef** params = nullptr,
                        PF_LayerDef* output = nullptr, void* extra = nullptr,
                        const std::function<void(PF_InData&)>& adjust = {});

    // The in_data of a command: inData with the host's callbacks, the basic suite and the
    // command's handle filled in.
    PF_InData InDataFor(CommandContext& command) const;

    HostPolicy policy() const { return faults_ ? HostPolicy::Strict : HostPolicy::Production; }
    // The faults the strict host injects; throws std::logic_error on a production host.
    Faults& faults();
    // The strict host's faults, null on a production host.
    const Faults* injected() const { return faults_.get(); }

    // Asked by the abort callback and between the rows and bands of every iteration: true
    // ends them with PF_Interrupt_CANCEL, as when the user cancels a render.
    std::function<bool()> userCancelled;
    bool Cancelled() const { return userCancelled && userCancelled(); }
    PF_InData inData{};  // the fields every command sees: layer size, time, downsampling

private:
    std::shared_ptr<const Module> module_;
    std::unique_ptr<Faults> faults_;  // the strict host's alone
    HostThreads threads_;
    std::shared_ptr<WorldBuffers> worldBuffers_ = std::make_shared<WorldBuffers>();
    ParamList params_;
};

}  // namespace zm
