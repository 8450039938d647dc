// Rendering frames of a layer through the effect, as the host does.
//
//   zm::Effect effect(modulePath, layer.width(), layer.height());  // describes it (Describe)
//   zm::Effect again(description, layer.width(), layer.height());  // or renders one described
//   effect.values().Set("Grid Geometry", "Hex");          // by the name the host shows;
//   effect.values().Set("Grid Center", "320,180");        // throws std::invalid_argument
//   effect.values().SetKey("Cell Size", 0, "20");         // with the parameter, the value
//   effect.values().SetKey("Cell Size", 48, "60");        // and its range or choices
//   effect.SetFrameRate(24);
//
//   zm::RenderOptions options;                            // SmartFX, whole frame, full size
//   options.frame = 12;
//   options.downsample = 2;                               // half resolution on both axes;
//   options.downsample = {{1, 2}, {1, 3}};                // or any factors num/den <= 1
//   options.tileWidth = 64;                               // optional: the frame cut into
//   options.tileHeight = 64;                              // tiles, pasted together
//   zm::FrameRender r = effect.RenderFrame(layer, options);
//   if (!r.ok()) report(r.err, r.Leftovers());
//   use(*r.output);                                       // a World at the layer's depth
//
// The layer is a World at 8 or 16 bits or in float (emulator/World.h); the output has its
// depth and the layer's size at the downsample factors (ReducedSize). RenderFrame may be called from
// several threads at once (RenderFrames does that), as long as nobody changes the values
// meanwhile; a caller that renders frames on tasks of its own runs them in
// host().threads().arena(), so that they and the iteration inside them share the host's
// threads. Every command sent is recorded with its result and what it left checked out.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Checkouts.h"
#include "emulator/Description.h"
#include "emulator/Downsample.h"
#include "emulator/Host.h"
#include "emulator/ParamValues.h"
#include "emulator/Time.h"
#include "emulator/World.h"

namespace zm {

// Host: as the host chooses, SmartFX for an effect that declares it and the classic Render
// for any other; Smart and Classic ask for one of them by name (SmartFX only of an effect
// that declares it).
enum class RenderPath { Host, Smart, Classic };

struct RenderOptions {
    RenderPath path = RenderPath::Host;
    int frame = 0;                 // current_time = frame x time_step
    DownsampleFactors downsample;  // the resolution the host renders at, full size by default
    // SmartFX: the output rectangle asked for, in downsampled layer pixels; an empty one asks
    // for the whole layer. The output covers what the effect grants of it.
    PF_LRect request{0, 0, 0, 0};
    // SmartFX: cut the output into tiles of this size, each with its own pre-render and
    // render, and paste them together; 0 renders it in one piece.
    int tileWidth = 0;
    int tileHeight = 0;
    // Classic: the output buffer as a rectangle of the downsampled layer; output_origin_x and
    // output_origin_y are its top-left corner. An empty one is the layer itself.
    PF_LRect buffer{0, 0, 0, 0};
    // How the rows of every world the host hands over are laid out.
    WorldLayout layout;
    // Tests, on the strict host alone: changes in_data of every command just before it is sent.
    std::function<void(PF_InData&)> adjust;
    // Tests, on the strict host alone: changes every parameter definition the host hands over,
    // by index, as a host may hand over values outside the published ranges.
    std::function<void(PF_ParamIndex, PF_ParamDef&)> adjustParam;
};

// One command the host sent and what came of it.
struct CommandRecord {
    PF_Cmd cmd = 0;
    CommandOutcome outcome;
    std::vector<HostCall> calls;     // the checkout callbacks the command made, in order
    PF_PreRenderOutput preRender{};  // Smart Pre-Render: the output as the effect left it
    int deleterCalls = 0;            // Smart Pre-Render: times the host called its deleter
};

struct FrameRender {
    std::unique_ptr<World> output;
    PF_LRect outputRect{0, 0, 0, 0};  // where the output lies in downsampled layer pixels
    std::vector<CommandRecord> commands;
    PF_Err err = PF_Err_NONE;  // the first error a command returned

    std::vector<std::string> Leftovers() const;  // of every command, each line once per command
    bool ok() const { return err == PF_Err_NONE && Leftovers().empty(); }
};

class Effect {
public:
    // The described effect applied to a layer of this size, no command sent: every instance
    // of a module renders from its one description. threads counts the host's render
    // threads; 0 means one per core. Throws std::invalid_argument for a layer larger than
    // the host makes.
    Effect(const Description& description, A_long layerWidth, A_long layerHeight, int threads = 0,
           HostPolicy policy = HostPolicy::Strict);
    // Describes the module first; throws std::runtime_error when it is refused.
    Effect(const std::string& modulePath, A_long layerWidth, A_long layerHeight, int threads = 0);

    Host& host() { return host_; }
    ParamValues& values() { return values_; }
    const ParamValues& values() const { return values_; }

    void SetFrameRate(double framesPerSecond) { time_ = FromFrameRate(framesPerSecond); }
    const TimeBase& time() const { return time_; }

    // Renders one frame of layer, which must have the size the effect was applied to, at the
    // depth the effect declares (RenderFormat); the output has the layer's depth. Throws
    // std::invalid_argument for SmartFX asked of an effect that does not declare it, and
    // std::logic_error for a test's hooks asked of a production host.
    FrameRender RenderFrame(const World& layer, const RenderOptions& options);
    // Renders several frames at once on the host's threads (one after the other for an effect
    // that does not declare threaded rendering); results in the order given. When frames
    // throw, the exception of the first of them in that order leaves once all are done.
    std::vector<FrameRender> RenderFrames(const World& layer, const std::vector<RenderOptions>& frames);

private:
    Host host_;
    DeclaredFlags declared_;  // the host serves SmartFX, depths and threads only by these
    ParamValues values_;
    TimeBase time_;
    A_long width_;
    A_long height_;
};

}  // namespace zm
