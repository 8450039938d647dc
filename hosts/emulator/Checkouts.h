// The host's checkout callbacks for one frame: parameter values at the frame's time, the input
// layer granted in Smart Pre-Render and its pixels in Smart Render, and the output world. It
// records every call and knows what is still checked out at the end of a command.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Downsample.h"
#include "emulator/Faults.h"
#include "emulator/ParamValues.h"
#include "emulator/Time.h"
#include "emulator/World.h"

namespace zm {

enum class HostCallKind {
    CheckoutParam,
    CheckinParam,
    CheckoutLayer,
    CheckoutLayerPixels,
    CheckinLayerPixels,
    CheckoutOutput
};

struct HostCall {
    HostCallKind kind;
    A_long index = 0;  // parameter index, or the layer's checkout id
    A_long time = 0;   // what_time, time_step and time_scale as passed
    A_long timeStep = 0;
    A_u_long timeScale = 0;
    PF_LRect rect{0, 0, 0, 0};  // checkout_layer: the request's rectangle
    PF_Err result = PF_Err_NONE;
};

class Checkouts {
public:
    // Parameters are handed out at the time asked for, in frames of time, for a render at
    // these factors; layer is the layer at that resolution. Worlds handed out have layout and
    // are made from worlds. strict: the strict host's faults, with which the layer's pixels
    // are handed out as copies and compared as they come back; null for the production host,
    // which hands out the layer itself when the grant is all of it, in the layout asked for.
    Checkouts(const ParamValues& values, const TimeBase& time, const World& layer, const Faults* strict,
              DownsampleFactors factors = {}, WorldLayout layout = {}, WorldSource worlds = {});

    // The strict host's: changes every parameter definition checkout_param hands out, by index.
    std::function<void(PF_ParamIndex, PF_ParamDef&)> adjustParam;

    // Starts the bookkeeping of the next command: its calls and what it holds.
    void BeginCommand();
    // Installs the callbacks into a command's in_data and makes this the command's checkouts.
    void Install(PF_InData& in);

    // The world checkout_output hands out from now on.
    void SetOutputSize(A_long width, A_long height);
    World* output() { return output_.get(); }
    // The output world, which the checkouts no longer hold.
    std::unique_ptr<World> TakeOutput() { return std::move(output_); }

    const std::vector<HostCall>& calls() const { return calls_; }
    std::vector<std::string> Leftovers() const;

    PF_PreRenderCallbacks preRenderCallbacks{};
    PF_SmartRenderCallbacks smartRenderCallbacks{};

    // The callbacks' work, reached from the command's handle.
    PF_Err CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* param);
    PF_Err CheckinParam(PF_ParamDef* param);
    PF_Err CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req, A_long time,
                         A_long step, A_u_long scale, PF_CheckoutResult* result);
    PF_Err CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels);
    PF_Err CheckinLayerPixels(A_long id);
    PF_Err CheckoutOutput(PF_EffectWorld** output);

private:
    // Whether the pixels of rect, in the checkouts' layout, are the layer as it is: all of it,
    // in its own layout.
    bool HandsOverItself(const PF_LRect& rect) const;

    const ParamValues& values_;
    TimeBase time_;
    DownsampleFactors factors_;
    WorldLayout layout_;
    WorldSource worlds_;
    const World& layer_;
    bool strict_;
    const Faults& faults_;  // the strict host's, or none

    std::vector<HostCall> calls_;
    std::vector<std::pair<const PF_ParamDef*, PF_ParamIndex>> paramsOut_;  // not yet checked in
    std::vector<std::string> unmatched_;                                   // check-ins of nothing checked out
    std::map<A_long, PF_LRect> granted_;  // layer checkouts of pre-render, by id
    // Layer pixels not yet checked in: the world handed out, a copy or a view of the layer
    // (none when nothing was), and where it lies in the layer, which still holds the pixels
    // of a copy as they were handed out and so tells the strict host whether they were
    // written.
    struct PixelsOut {
        std::unique_ptr<World> world;
        PF_LRect rect{0, 0, 0, 0};
    };
    std::map<A_long, PixelsOut> pixelsOut_;
    std::unique_ptr<World> output_;
};

}  // namespace zm
