// The scenes whose every output bit is recorded: a look, a depth and the way the host
// renders it, with the hash of the pixels that render gives.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "render_fixture.h"

namespace rt {

// FNV-1a over the pixel bytes of every row, the row padding left out. A float channel that is
// NaN counts as one NaN whatever its sign and payload, which carry nothing and may change with
// any reordering of the operations that made it.
inline uint64_t PixelHash(const zm::World& world) {
    uint64_t hash = 14695981039346656037ull;
    auto add = [&](const unsigned char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    const bool floats = world.format() == PF_PixelFormat_ARGB128;
    const size_t bytes = static_cast<size_t>(world.width()) * zm::PixelSize(world.format());
    for (A_long y = 0; y < world.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(world.Row(y));
        if (!floats) {
            add(row, bytes);
            continue;
        }
        for (size_t i = 0; i < bytes; i += sizeof(float)) {
            float channel;
            std::memcpy(&channel, row + i, sizeof channel);
            if (std::isnan(channel)) channel = std::numeric_limits<float>::quiet_NaN();
            add(reinterpret_cast<const unsigned char*>(&channel), sizeof channel);
        }
    }
    return hash;
}

// Float channels a host can hand over beside ordinary ones: NaN, both infinities, -0, and
// values far beyond 0 to 1 either way, scattered over the layer in every channel.
inline void AddSpecialValues(zm::World& layer) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float specials[] = {kNaN, kInf, -kInf, -0.0f, -1e30f, 1e30f, -3.5f, 7.25f};
    unsigned state = 12345;
    for (int i = 0; i < 160; ++i) {
        state = state * 1103515245u + 12345u;
        const A_long x = static_cast<A_long>((state >> 8) % static_cast<unsigned>(layer.width()));
        const A_long y = static_cast<A_long>((state >> 20) % static_cast<unsigned>(layer.height()));
        PF_PixelFloat& p = layer.At<PF_PixelFloat>(x, y);
        float* channels[] = {&p.alpha, &p.red, &p.green, &p.blue};
        *channels[i % 4] = specials[(i / 4) % std::size(specials)];
    }
}

inline constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32;
inline constexpr PF_PixelFormat k16 = PF_PixelFormat_ARGB64;
inline constexpr PF_PixelFormat k32 = PF_PixelFormat_ARGB128;
inline constexpr zm::RenderPath kSmart = zm::RenderPath::Smart;
inline constexpr zm::RenderPath kClassic = zm::RenderPath::Classic;

struct Scene {
    const char* geometry;
    PF_PixelFormat format;
    const char* sample;
    bool antialias;
    double gap;
    double rotation;
    int stretch;  // 0 none; 1 wide: Cell Scale U 130 %, V 80 %; 2 tall: U 15 %, V 400 %
    int tile;     // SmartFX tiles of tile x (tile - 8) pixels; 0 renders the frame whole
    zm::RenderPath path;
    uint64_t hash;
    bool specials = false;  // float layers: NaN, infinities, -0 and huge values among the pixels
};

inline std::string Describe(const Scene& s) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s %s aa%d gap%g rot%g stretch%d tile%d %s%s", s.geometry,
                  FormatName(s.format).c_str(), s.sample, s.antialias ? 1 : 0, s.gap, s.rotation, s.stretch,
                  s.tile, s.path == kSmart ? "smart" : "classic", s.specials ? " specials" : "");
    return text;
}

// One row per scene; a failure prints the row with the hash the render gave.
inline const Scene kScenes[] = {
    {"Square", k8, "Average", true, 0, 0, 0, 0, kSmart, 0x4873bb25300fca1aull},
    {"Square", k16, "Average", true, 0, 17.5, 0, 0, kSmart, 0xdd5c22aa4979d626ull},
    {"Square", k32, "Average", true, 0, 17.5, 0, 0, kSmart, 0xf46d4844269495d9ull},
    {"Square", k8, "Center", true, 1.5, 17.5, 0, 0, kSmart, 0xd6299e3e7b00ef2full},
    {"Square", k8, "Average", false, 1.5, 17.5, 1, 0, kSmart, 0x9cdc866fc2a8aec9ull},
    {"Square", k8, "Average", true, 1.5, 17.5, 1, 40, kSmart, 0xaff819b901fe2647ull},
    {"Square", k16, "Center", false, 0, 30, 0, 0, kClassic, 0x46e11ad0e75fb15full},
    {"Square", k32, "Center", true, 2, 30, 1, 32, kSmart, 0xa2d5137c273b684aull},
    {"Square", k8, "Average", true, 1, 17.5, 2, 0, kSmart, 0xb35f337b39074366ull},
    {"Diamond", k8, "Average", true, 0, 0, 0, 0, kSmart, 0xdba09d5ec15e7effull},
    {"Diamond", k16, "Average", true, 0, 17.5, 0, 0, kSmart, 0x37f3b13a97210123ull},
    {"Diamond", k32, "Average", true, 0, 17.5, 0, 0, kSmart, 0xbd70989a34316ef7ull},
    {"Diamond", k8, "Center", true, 1.5, 17.5, 0, 0, kSmart, 0x478f72df019c5a48ull},
    {"Diamond", k8, "Average", false, 1.5, 17.5, 1, 0, kSmart, 0x21705fad141299c0ull},
    {"Diamond", k8, "Average", true, 1.5, 17.5, 1, 40, kSmart, 0x7df4f43108e1690bull},
    {"Diamond", k16, "Center", false, 0, 30, 0, 0, kClassic, 0xd7a788f1ed6fbacfull},
    {"Diamond", k32, "Center", true, 2, 30, 1, 32, kSmart, 0x0680201e2686bd47ull},
    {"Diamond", k8, "Average", true, 1, 17.5, 2, 0, kSmart, 0x5ef3ffaa632b273cull},
    {"Triangle", k8, "Average", true, 0, 0, 0, 0, kSmart, 0x7ff12c24d61f1664ull},
    {"Triangle", k16, "Average", true, 0, 17.5, 0, 0, kSmart, 0x3a09359dcb143f75ull},
    {"Triangle", k32, "Average", true, 0, 17.5, 0, 0, kSmart, 0x2fc48054893bba44ull},
    {"Triangle", k8, "Center", true, 1.5, 17.5, 0, 0, kSmart, 0x218dd6f136f8cff0ull},
    {"Triangle", k8, "Average", false, 1.5, 17.5, 1, 0, kSmart, 0x407be1f4c116b202ull},
    {"Triangle", k8, "Average", true, 1.5, 17.5, 1, 40, kSmart, 0xadd81d3364258069ull},
    {"Triangle", k16, "Center", false, 0, 30, 0, 0, kClassic, 0x6a78bf2a098fe511ull},
    {"Triangle", k32, "Center", true, 2, 30, 1, 32, kSmart, 0x6f57f4cf6f2eaff0ull},
    {"Triangle", k8, "Average", true, 1, 17.5, 2, 0, kSmart, 0xf474afff40caf57dull},
    {"Hex", k8, "Average", true, 0, 0, 0, 0, kSmart, 0x694307f1431352a6ull},
    {"Hex", k16, "Average", true, 0, 17.5, 0, 0, kSmart, 0xcf6b6e8ef7380029ull},
    {"Hex", k32, "Average", true, 0, 17.5, 0, 0, kSmart, 0xca931cad0a327d74ull},
    {"Hex", k8, "Center", true, 1.5, 17.5, 0, 0, kSmart, 0x85b074973f6625a6ull},
    {"Hex", k8, "Average", false, 1.5, 17.5, 1, 0, kSmart, 0x91a6f3b1e595fd89ull},
    {"Hex", k8, "Average", true, 1.5, 17.5, 1, 40, kSmart, 0xd39d37a23411890full},
    {"Hex", k16, "Center", false, 0, 30, 0, 0, kClassic, 0xf0b22c77641023cbull},
    {"Hex", k32, "Center", true, 2, 30, 1, 32, kSmart, 0xa78557685d1432cbull},
    {"Hex", k8, "Average", true, 1, 17.5, 2, 0, kSmart, 0xa5d4be7e94f98003ull},
    {"Hex", k8, "Center", false, 0, 0, 2, 0, kSmart, 0x473ee4143ddac578ull},
    {"Square", k32, "Average", true, 0, 0, 0, 0, kSmart, 0x81d6f0fff95f3bc7ull, true},
    {"Square", k32, "Center", true, 1.5, 17.5, 1, 40, kSmart, 0xd0e93757ff075ec5ull, true},
    {"Diamond", k32, "Average", true, 0, 17.5, 0, 0, kSmart, 0x9211f8512a71cbf5ull, true},
    {"Triangle", k32, "Average", false, 1.5, 30, 1, 0, kClassic, 0xc05ddfc0c175d1eaull, true},
    {"Hex", k32, "Average", true, 0, 0, 0, 0, kSmart, 0xb5e6a0aae6032719ull, true},
    {"Hex", k32, "Center", true, 2, 30, 2, 32, kSmart, 0x4fc091f8f4bf7340ull, true},
};

// The look of a scene, as rt::SetLook sets it.
inline Look LookOf(const Scene& scene) {
    Look look;
    look.geometry = scene.geometry;
    look.sample = scene.sample;
    look.antialias = scene.antialias;
    look.gap = scene.gap;
    look.rotation = scene.rotation;
    if (scene.stretch != 0) {
        look.scaleU = scene.stretch == 1 ? 130 : 15;
        look.scaleV = scene.stretch == 1 ? 80 : 400;
    }
    return look;
}

}  // namespace rt
