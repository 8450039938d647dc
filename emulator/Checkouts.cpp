#include "emulator/Checkouts.h"

#include <algorithm>
#include <cstring>

#include "emulator/Command.h"

namespace zm {

namespace {

Checkouts* Of(PF_ProgPtr ref) {
    return ref == nullptr ? nullptr : CommandContext::FromRef(ref).checkouts;
}

PF_Err CheckoutParamCb(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step,
                       A_u_long scale, PF_ParamDef* param) {
    Checkouts* c = Of(ref);
    return c ? c->CheckoutParam(index, time, step, scale, param) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err CheckinParamCb(PF_ProgPtr ref, PF_ParamDef* param) {
    Checkouts* c = Of(ref);
    return c ? c->CheckinParam(param) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err CheckoutLayerCb(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                       A_long time, A_long step, A_u_long scale, PF_CheckoutResult* result) {
    Checkouts* c = Of(ref);
    return c ? c->CheckoutLayer(index, id, req, time, step, scale, result) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err CheckoutLayerPixelsCb(PF_ProgPtr ref, A_long id, PF_EffectWorld** pixels) {
    Checkouts* c = Of(ref);
    return c ? c->CheckoutLayerPixels(id, pixels) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err CheckinLayerPixelsCb(PF_ProgPtr ref, A_long id) {
    Checkouts* c = Of(ref);
    return c ? c->CheckinLayerPixels(id) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err CheckoutOutputCb(PF_ProgPtr ref, PF_EffectWorld** output) {
    Checkouts* c = Of(ref);
    return c ? c->CheckoutOutput(output) : PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

Checkouts::Checkouts(const ParamValues& values, const TimeBase& time, const World& layer,
                     const Faults& faults, int downsample)
    : values_(values), time_(time), downsample_(downsample), layer_(layer), faults_(faults) {
    preRenderCallbacks.checkout_layer = CheckoutLayerCb;
    smartRenderCallbacks.checkout_layer_pixels = CheckoutLayerPixelsCb;
    smartRenderCallbacks.checkin_layer_pixels = CheckinLayerPixelsCb;
    smartRenderCallbacks.checkout_output = CheckoutOutputCb;
}

void Checkouts::BeginCommand() {
    calls_.clear();
    paramsOut_.clear();
    unmatched_.clear();
    pixelsOut_.clear();
}

void Checkouts::Install(PF_InData& in) {
    in.inter.checkout_param = CheckoutParamCb;
    in.inter.checkin_param = CheckinParamCb;
    CommandContext::FromRef(in.effect_ref).checkouts = this;
}

void Checkouts::SetOutputSize(A_long width, A_long height) {
    output_ = std::make_unique<World>(width, height, layer_.format());
}

PF_Err Checkouts::CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                                PF_ParamDef* param) {
    HostCall call{HostCallKind::CheckoutParam, index, time, step, scale};
    if (faults_.refuseParamCheckout == index) {
        call.result = faults_.paramCheckoutError;
    } else if (param == nullptr) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else if (index < 1 || index > values_.size()) {
        call.result = PF_Err_INVALID_INDEX;
    } else {
        *param = values_.DefinitionAt(index, FrameAtTime(time_, time, scale), downsample_);
        paramsOut_.emplace_back(param, index);
    }
    calls_.push_back(call);
    return call.result;
}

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

PF_Err Checkouts::CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                                A_long time, A_long step, A_u_long scale, PF_CheckoutResult* result) {
    HostCall call{HostCallKind::CheckoutLayer, id, time, step, scale};
    if (req != nullptr) call.rect = req->rect;
    if (faults_.refuseCheckoutLayer) {
        call.result = faults_.checkoutLayerError;
    } else if (index != 0 || req == nullptr || result == nullptr) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        const A_long w = layer_.width(), h = layer_.height();
        PF_LRect granted = {std::clamp<A_long>(req->rect.left, 0, w), std::clamp<A_long>(req->rect.top, 0, h),
                            std::clamp<A_long>(req->rect.right, 0, w), std::clamp<A_long>(req->rect.bottom, 0, h)};
        granted.right = std::max(granted.right, granted.left);
        granted.bottom = std::max(granted.bottom, granted.top);
        granted_[id] = granted;
        result->result_rect = granted;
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
    } else if (pixels == nullptr || granted == granted_.end() || pixelsOut_.count(id) != 0) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else if (faults_.layerPixels == Faults::Handout::Missing) {
        *pixels = nullptr;
        pixelsOut_[id] = nullptr;  // checked out all the same
    } else {
        const PF_LRect r = granted->second;
        auto world = std::make_unique<World>(r.right - r.left, r.bottom - r.top, layer_.format());
        const size_t pixelSize = PixelSize(layer_.format());
        const size_t rowBytes = static_cast<size_t>(world->width()) * pixelSize;
        for (A_long y = 0; y < world->height(); ++y) {
            std::memcpy(world->Row(y), layer_.Row(r.top + y) + r.left * pixelSize, rowBytes);
        }
        *pixels = world->def();
        pixelsOut_[id] = std::move(world);
    }
    calls_.push_back(call);
    return call.result;
}

PF_Err Checkouts::CheckinLayerPixels(A_long id) {
    HostCall call{HostCallKind::CheckinLayerPixels, id};
    if (pixelsOut_.erase(id) == 0) {
        unmatched_.push_back("checkin_layer_pixels of id " + std::to_string(id) +
                             ", which is not checked out");
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    }
    calls_.push_back(call);
    return call.result;
}

PF_Err Checkouts::CheckoutOutput(PF_EffectWorld** output) {
    HostCall call{HostCallKind::CheckoutOutput};
    if (faults_.output == Faults::Handout::Refused) {
        call.result = faults_.outputError;
    } else if (output == nullptr || output_ == nullptr) {
        call.result = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        *output = faults_.output == Faults::Handout::Missing ? nullptr : output_->def();
    }
    calls_.push_back(call);
    return call.result;
}

std::vector<std::string> Checkouts::Leftovers() const {
    std::vector<std::string> lines = unmatched_;
    for (const auto& [def, index] : paramsOut_) {
        lines.push_back("parameter " + std::to_string(index) + " checked out and not checked in");
    }
    for (const auto& [id, world] : pixelsOut_) {
        lines.push_back("layer pixels of checkout id " + std::to_string(id) + " not checked in");
    }
    return lines;
}

}  // namespace zm
