#include "frei0r/Instance.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zm::frei0r {

namespace {

double Extent(const Instance& instance, const FreiParam& param) {
    return param.axis == 1 ? instance.height : instance.width;
}

}  // namespace

Instance::Instance(const Catalog& c, unsigned w, unsigned h)
    : catalog(c),
      width(w),
      height(h),
      effect(c.modulePath, static_cast<A_long>(w), static_cast<A_long>(h)),
      layer(static_cast<A_long>(w), static_cast<A_long>(h), PF_PixelFormat_ARGB32) {
    for (const FreiParam& param : catalog.params) values.push_back(param.dephault);
}

void SetValue(Instance& instance, int index, double x) {
    if (index < 0 || index >= static_cast<int>(instance.catalog.params.size()) || std::isnan(x)) return;
    const FreiParam& param = instance.catalog.params[index];
    const double extent = Extent(instance, param);
    const double value = EffectValue(param, x, extent);
    instance.values[index] = FreiValue(param, value, extent);
    ParamValues& values = instance.effect.values();
    ParamValue v = values.ValueAt(param.effectName, 0);
    (param.axis == 1 ? v.y : v.x) = value;
    values.Set(param.effectName, v);
}

void Update(Instance& instance, const std::uint32_t* in, std::uint32_t* out) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(in);
    auto* target = reinterpret_cast<std::uint8_t*>(out);
    const size_t rowBytes = static_cast<size_t>(instance.width) * 4;
    for (unsigned y = 0; y < instance.height; ++y) {
        const std::uint8_t* s = source + y * rowBytes;
        auto* d = reinterpret_cast<PF_Pixel*>(instance.layer.Row(static_cast<A_long>(y)));
        for (unsigned x = 0; x < instance.width; ++x, s += 4) d[x] = PF_Pixel{s[3], s[0], s[1], s[2]};
    }
    const FrameRender render = instance.effect.RenderFrame(instance.layer, RenderOptions{});
    if (!render.ok() || !render.output) {
        if (!instance.failureTold) {
            std::fprintf(stderr, "zirva_mosaic: the effect failed to render a frame (host error %d); "
                                 "frames that fail are passed through\n", static_cast<int>(render.err));
            instance.failureTold = true;
        }
        std::memmove(out, in, rowBytes * instance.height);
        return;
    }
    for (unsigned y = 0; y < instance.height; ++y) {
        const auto* s = reinterpret_cast<const PF_Pixel*>(render.output->Row(static_cast<A_long>(y)));
        std::uint8_t* d = target + y * rowBytes;
        for (unsigned x = 0; x < instance.width; ++x, d += 4) {
            d[0] = s[x].red;
            d[1] = s[x].green;
            d[2] = s[x].blue;
            d[3] = s[x].alpha;
        }
    }
}

}  // namespace zm::frei0r
