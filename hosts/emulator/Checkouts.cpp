/*
 * Answers the checkouts and checkins a module makes during a command: parameters, the input
 * layer's pixels and the output world. The callbacks find their Checkouts through the command's
 * context, where Install puts it, and pass the call on to the method that does the work and
 * records it in calls_. A layer takes two steps: CheckoutLayer grants a rectangle under an id, and
 * CheckoutLayerPixels hands out pixels only for an id so granted. What is out is kept until its
 * checkin, and Leftovers tells what did not balance. Injected faults can refuse or alter the
 * answers on the way.
 */
#include "emulator/Checkouts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "emulator/CallbackGuard.h"
#include "emulator/Command.h"

namespace zm {

namespace {

// Null for a null ref, which the callbacks answer with PF_Err_BAD_CALLBACK_PARAM.
Checkouts* Of(PF_ProgPtr ref) { return ref == nullptr ? nullptr : CommandContext::FromRef(ref).checkouts; }

PF_Err CheckoutParamCb(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                       PF_ParamDef* param) {
    return GuardedCallback([&] {
        Checkouts* c = Of(ref);
        return c ? c->CheckoutParam(index, time, step, scale, param) : PF_Err_BAD_CALLBACK_PARAM;
    });
}

PF_Err CheckinParamCb(PF_ProgPtr ref, PF_ParamDef* param) {
    return GuardedCallback([&] {
        Checkouts* c = Of(ref);
        return c ? c->CheckinParam(param) : PF_Err_BAD_CALLBACK_PARAM;
    });
}

PF_Err CheckoutLayerCb(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                       A_long time, A_long step, A_u_long scale, PF_CheckoutResult* result) {
    return GuardedCallback([&] {
        Checkouts* c = Of(ref);
        return c ? c->CheckoutLayer(index, id, req, time, step, scale, result) : PF_Err_BAD_CALLBACK_PARAM;
    });
}

// Copying the layer can run out of memory; the guard makes that PF_Err_OUT_OF_MEMORY instead of an
// exception in the module.
PF_Err CheckoutLayerPixelsCb(PF_ProgPtr ref, A_long id, PF_EffectWorld** pixels) {
    return GuardedCallback([&] {
        Checkouts* c = Of(ref);
        return c ? c->CheckoutLayerPixels(id, pixels) : PF_Err_BAD_CALLBACK_PARAM;
    });
}

PF_Err CheckinLayerPixelsCb(PF_ProgPtr ref, A_long id) {
    return GuardedCallback([&] {
        Checkouts* c = Of(ref);
        return c ? c->CheckinLayerPixels(id) : PF_Err_BAD_CALLBACK_PARAM;
    });
}

PF_Err CheckoutOutputCb(PF_ProgPtr ref, PF_EffectWorld** output) {
    return GuardedCallback([&] {
        Checkouts* c = Of(ref);
        return c ? c->CheckoutOutput(output) : PF_Err_BAD_CALLBACK_PARAM;
    });
}

// The rectangle the grant fault leaves of the request clipped to the layer.
PF_LRect Granted(const Faults& faults, PF_LRect r, A_long w, A_long h) {
    auto clip = [&](PF_LRect& g) {
        g = {std::clamp<A_long>(g.left, 0, w), std::clamp<A_long>(g.top, 0, h),
             std::clamp<A_long>(g.right, 0, w), std::clamp<A_long>(g.bottom, 0, h)};
        // An inverted rectangle becomes an empty one at its left or top edge, so width and height
        // are never negative.
        g.right = std::max(g.right, g.left);
        g.bottom = std::max(g.bottom, g.top);
    };
    // Clipping first makes the fault count from the part inside the layer. On a 100x80 layer a
    // request of {-10, 0, 200, 80} becomes {0, 0, 100, 80}, and an inset of 10 then leaves {10,
    // 10, 90, 70}.
    clip(r);
    const int64_t inset = faults.grantInset, dx = faults.grantShiftX, dy = faults.grantShiftY;
    // The sum is made in 64 bits and clamped, since an edge plus a large inset or shift could
    // overflow A_long.
    auto moved = [](A_long edge, int64_t by) {
        return static_cast<A_long>(std::clamp<int64_t>(edge + by, INT32_MIN, INT32_MAX));
    };
    switch (faults.grant) {
        case Faults::Grant::Asked: return r;
        case Faults::Grant::Smaller:
            r = {moved(r.left, inset), moved(r.top, inset), moved(r.right, -inset), moved(r.bottom, -inset)};
            break;
        case Faults::Grant::Shifted:
            r = {moved(r.left, dx), moved(r.top, dy), moved(r.right, dx), moved(r.bottom, dy)};
            break;
        case Faults::Grant::Empty: return {r.left, r.top, r.left, r.top};
    }
    // A shift can push edges out of the layer and an inset can make them cross. With an inset of
    // 60 on 100x80 the edges are {60, 60, 40, 20}, which this turns into the empty {60, 60, 60,
    // 60}.
    clip(r);
    return r;
}

// What the production host injects.
const Faults kNoFaults;

// Outside a command there is nobody to tell, and the fault goes unreported.
void Fire(FiredFault fault) {
    if (CommandContext* command = CommandContext::Current()) command->Fired(std::move(fault));
}

}  // namespace

// Passing strict does more than supply faults: even one that injects nothing makes
// CheckoutLayerPixels hand out copies and CheckinLayerPixels check them for writes.
Checkouts::Checkouts(const ParamValues& values, const TimeBase& time, const World& layer,
                     const Faults* strict, DownsampleFactors factors, WorldLayout layout, WorldSource worlds)
    : values_(values),
      time_(time),
      factors_(factors),
      layout_(layout),
      worlds_(std::move(worlds)),
      layer_(layer),
      strict_(strict != nullptr),
      faults_(strict ? *strict : kNoFaults) {
    preRenderCallbacks.checkout_layer = CheckoutLayerCb;
    smartRenderCallbacks.checkout_layer_pixels = CheckoutLayerPixelsCb;
    smartRenderCallbacks.checkin_layer_pixels = CheckinLayerPixelsCb;
    smartRenderCallbacks.checkout_output = CheckoutOutputCb;
}

// granted_ is kept on purpose: the rectangles are granted in pre-render, and their pixels are
// checked out in the smart render command that follows. Clearing pixelsOut_ frees the worlds still
// out, so pointers to them end here.
void Checkouts::BeginCommand() {
    calls_.clear();
    paramsOut_.clear();
    unmatched_.clear();
    pixelsOut_.clear();
}

void Checkouts::Install(PF_InData& in) {
    in.inter.checkout_param = CheckoutParamCb;
    in.inter.checkin_param = CheckinParamCb;
    // effect_ref must already refer to the command's context when Install is called.
    CommandContext::FromRef(in.effect_ref).checkouts = this;
}

// Must come before the module asks for the output, as CheckoutOutput refuses while there is no
// world. A later call replaces the world.
void Checkouts::SetOutputSize(A_long width, A_long height) {
    output_ = std::make_unique<World>(width, height, layer_.format(), layout_, worlds_);
}

PF_Err Checkouts::CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                                PF_ParamDef* param) {
    HostCall call{HostCallKind::CheckoutParam, index, time, step, scale};
    // The fault is tried before the arguments are checked, so its error is given even for a null
    // param.
    if (faults_.refuseParamCheckout == index) {
        call.result = faults_.paramCheckoutError;
        Fire({FiredFault::Kind::ParamCheckout, call.result, index});
    } else if (param == nullptr) {
        // step plays no part in the value; it is only recorded.
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else if (index < 1 || index > values_.size()) {
        // Index 0 is the input layer, which is handed out through CheckoutLayer.
        call.result = PF_Err_INVALID_INDEX;
    } else {
        *param = values_.DefinitionAt(index, FrameAtTime(time_, time, scale), factors_);
        if (adjustParam) adjustParam(index, *param);
        // The address of the caller's definition is the key, so checkin must pass the same
        // pointer. One address checked out twice is listed twice and needs two checkins.
        paramsOut_.emplace_back(param, index);
    }
    calls_.push_back(call);
    return call.result;
}

// Takes off one entry a call, the earliest with this address. A null param is never listed, so it
// ends as unmatched.
PF_Err Checkouts::CheckinParam(PF_ParamDef* param) {
    HostCall call{HostCallKind::CheckinParam};
    auto it = std::find_if(paramsOut_.begin(), paramsOut_.end(),
                           [&](const auto& out) { return out.first == param; });
    if (it == paramsOut_.end()) {
        unmatched_.push_back("checkin_param of a definition that is not checked out");
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        call.index = it->second;
        paramsOut_.erase(it);
    }
    calls_.push_back(call);
    return call.result;
}

PF_Err Checkouts::CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req, A_long time,
                                A_long step, A_u_long scale, PF_CheckoutResult* result) {
    // The checkout id is recorded in the place where CheckoutParam records the parameter index.
    HostCall call{HostCallKind::CheckoutLayer, id, time, step, scale};
    if (req != nullptr) call.rect = req->rect;
    if (faults_.refuseCheckoutLayer) {
        call.result = faults_.checkoutLayerError;
        Fire({FiredFault::Kind::CheckoutLayer, call.result});
    } else if (index != 0 || req == nullptr || result == nullptr) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        const A_long w = layer_.width(), h = layer_.height();
        const PF_LRect granted = Granted(faults_, req->rect, w, h);
        if (faults_.grant != Faults::Grant::Asked) Fire({FiredFault::Kind::LayerGrant});
        // Asking again under the same id replaces the grant, and later pixels follow the newer
        // rectangle.
        granted_[id] = granted;
        result->result_rect = granted;
        // Stays the whole layer even when a fault cut or moved the granted rectangle.
        result->max_result_rect = {0, 0, w, h};
        result->par = {1, 1};
        result->solid = 0;
        result->ref_width = w;
        result->ref_height = h;
    }
    calls_.push_back(call);
    return call.result;
}

PF_Err Checkouts::CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels) {
    HostCall call{HostCallKind::CheckoutLayerPixels, id};
    auto granted = granted_.find(id);
    if (faults_.layerPixels == Faults::Handout::Refused) {
        call.result = faults_.layerPixelsError;
        // An id can be out only once at a time, but its grant outlives the checkin, so it can be
        // checked out again afterwards.
        Fire({FiredFault::Kind::LayerPixels, call.result});
    } else if (pixels == nullptr || granted == granted_.end() || pixelsOut_.count(id) != 0) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else if (faults_.layerPixels == Faults::Handout::Missing) {
        *pixels = nullptr;
        // The entry has no world: checkin skips the pixel comparison for it, and Leftovers still
        // reports it if it is not checked in.
        pixelsOut_[id] = {};  // checked out all the same
        Fire({FiredFault::Kind::LayerPixels});
    } else {
        // The production host's pixels are the layer's own where they can be, which the effect
        // only reads.
        const PF_LRect& rect = granted->second;
        std::unique_ptr<World> world =
            !strict_ && HandsOverItself(rect) ? layer_.View() : layer_.Copy(rect, layout_, worlds_);
        *pixels = world->def();
        // Moving the pointer leaves the World where it is, so *pixels stays good until the checkin
        // erases this entry.
        pixelsOut_[id] = {std::move(world), rect};
    }
    calls_.push_back(call);
    return call.result;
}

PF_Err Checkouts::CheckinLayerPixels(A_long id) {
    HostCall call{HostCallKind::CheckinLayerPixels, id};
    auto out = pixelsOut_.find(id);
    // The comparison has to come before the erase below, which destroys the copy. It is made at
    // the granted offset in the layer. A write only adds a line to unmatched_ and does not change
    // the result given to the module.
    if (strict_ && out != pixelsOut_.end() && out->second.world) {
        const World& given = *out->second.world;
        const PF_LRect& at = out->second.rect;
        if (!(given.SamePixels(layer_, at.left, at.top, worlds_.threads) && given.PaddingIntact())) {
            unmatched_.push_back("layer pixels of checkout id " + std::to_string(id) + " were written to");
        }
    }
    if (pixelsOut_.erase(id) == 0) {
        unmatched_.push_back("checkin_layer_pixels of id " + std::to_string(id) +
                             ", which is not checked out");
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    }
    calls_.push_back(call);
    return call.result;
}

// There is no checkin for the output, so nothing is noted as being out, and repeated calls give
// the same world.
PF_Err Checkouts::CheckoutOutput(PF_EffectWorld** output) {
    HostCall call{HostCallKind::CheckoutOutput};
    if (faults_.output == Faults::Handout::Refused) {
        call.result = faults_.outputError;
        Fire({FiredFault::Kind::Output, call.result});
    } else if (output == nullptr || output_ == nullptr) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else if (faults_.output == Faults::Handout::Missing) {
        *output = nullptr;
        Fire({FiredFault::Kind::Output});
    } else {
        *output = output_->def();
    }
    calls_.push_back(call);
    return call.result;
}

// Only a rectangle covering the whole layer in the wanted layout will do: for a 1920x1080 layer
// {0, 0, 1920, 1080} passes, while {0, 0, 1920, 1079} needs a copy.
bool Checkouts::HandsOverItself(const PF_LRect& rect) const {
    return rect.left == 0 && rect.top == 0 && rect.right == layer_.width() &&
           rect.bottom == layer_.height() && layer_.layout() == layout_;
}

// To be read before the next BeginCommand, which clears all three lists. Parameter 3 checked out
// twice and checked in once gives one line.
std::vector<std::string> Checkouts::Leftovers() const {
    std::vector<std::string> lines = unmatched_;
    for (const auto& [def, index] : paramsOut_) {
        lines.push_back("parameter " + std::to_string(index) + " checked out and not checked in");
    }
    for (const auto& [id, pixels] : pixelsOut_) {
        lines.push_back("layer pixels of checkout id " + std::to_string(id) + " not checked in");
    }
    return lines;
}

}  // namespace zm
