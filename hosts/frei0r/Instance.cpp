#include "frei0r/Instance.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zm::frei0r {

namespace {

// Moves the channels of each 32-bit pixel round by By bits: 8 turns frei0r's R, G, B, A bytes
// into the host's A, R, G, B and -8 turns them back. Four pixels at a time, so that they move
// as one vector.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
template <int By>
void Rotate(const std::byte* from, std::byte* to, size_t pixels) {
    constexpr size_t kBlock = 4;
    auto rotate = [&](size_t first, size_t count) {
        std::uint32_t v[kBlock];
        std::memcpy(v, from + 4 * first, 4 * count);
        for (std::uint32_t& pixel : v) pixel = std::rotl(pixel, By);
        std::memcpy(to + 4 * first, v, 4 * count);
    };
    size_t i = 0;
    for (; i + kBlock <= pixels; i += kBlock) rotate(i, kBlock);
    if (i < pixels) rotate(i, pixels - i);
}

// Rotates every row of a frame of the instance's size, from row(y) of one into row(y) of the
// other, on the effect's threads.
template <int By, class From, class To>
void RotateRows(Instance& instance, const From& from, const To& to) {
    ForRows(&instance.effect.host().threads(), static_cast<int>(instance.height), size_t{4} * instance.width,
            [&](int y) { Rotate<By>(from(y), to(y), instance.width); });
}

// The buffers of every instance's worlds: a render takes a few and gives them back, and the
// next render of any instance takes them again.
std::shared_ptr<WorldBuffers> SharedBuffers() {
    static const std::shared_ptr<WorldBuffers> buffers = std::make_shared<WorldBuffers>();
    return buffers;
}

double Extent(const Instance& instance, const FreiParam& param) {
    return param.axis == 1 ? instance.height : instance.width;
}

}  // namespace

Instance::Instance(const Catalog& c, unsigned w, unsigned h, size_t bytesPerRow)
    : catalog(c),
      width(w),
      height(h),
      rowBytes(bytesPerRow),
      effect(c.description, static_cast<A_long>(w), static_cast<A_long>(h), 0, PolicyFromEnvironment()) {
    effect.host().ShareWorldBuffers(SharedBuffers());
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
    const auto* source = reinterpret_cast<const std::byte*>(in);
    auto* target = reinterpret_cast<std::byte*>(out);
    const size_t rowBytes = instance.rowBytes;
    // The frame, straight 8-bit, in the host's channel order.
    const World layer(static_cast<A_long>(instance.width), static_cast<A_long>(instance.height),
                      PF_PixelFormat_ARGB32, WorldLayout{}, instance.effect.host().worlds());
    RotateRows<8>(
        instance, [&](int y) { return source + y * rowBytes; }, [&](int y) { return layer.Row(y); });
    const FrameRender render = instance.effect.RenderFrame(layer, RenderOptions{});
    if (!render.ok() || !render.output) {
        if (!instance.failureTold) {
            std::fprintf(stderr,
                         "zirva_mosaic: the effect failed to render a frame (host error %d); "
                         "frames that fail are passed through\n",
                         static_cast<int>(render.err));
            instance.failureTold = true;
        }
        PassThrough(instance, in, out);
        return;
    }
    const World& output = *render.output;
    RotateRows<-8>(
        instance, [&](int y) { return output.Row(y); }, [&](int y) { return target + y * rowBytes; });
}

void PassThrough(const Instance& instance, const std::uint32_t* in, std::uint32_t* out) {
    std::memmove(out, in, instance.rowBytes * instance.height);
}

}  // namespace zm::frei0r
