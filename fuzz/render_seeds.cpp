// Writes the render fuzzer's seed corpus into the folder it is given: every scene of the render
// hash test, in the input layout render_fuzzer.cpp reads, on a 32 x 32 layer at full size and
// at two uneven pairs of downsample factors. What the layout cannot hold comes as near as it
// can: a tall stretch of 15 % as 14 %, a gap of 1, 1.5 or 2 pixels as 0.75, 1.5 or 2.25, and a
// tiled scene as 2 x 2 uneven tiles.
//
//   zm_render_seeds DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "params/ParamTable.h"
#include "tests/e2e/render_scenes.h"

namespace {

const char* const kGeometries[] = {ZM_GEOMETRY_CHOICES(ZM_CHOICE_NAME)};
const char* const kSamples[] = {ZM_SAMPLE_CHOICES(ZM_CHOICE_NAME)};

struct Bytes {
    std::vector<uint8_t> data;
    void U8(unsigned v) { data.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v) { U8(v & 0xFF), U8(v >> 8 & 0xFF); }
    void S32(int32_t v) { U16(static_cast<uint32_t>(v) & 0xFFFF), U16(static_cast<uint32_t>(v) >> 16); }
};

// A downsample factor num/den as ReadFactor reads it.
unsigned Factor(unsigned num, unsigned den) { return (den - 1) | (num - 1) << 3; }

// The place of a choice's name in its list.
template <size_t N>
unsigned Index(const char* name, const char* const (&names)[N]) {
    for (unsigned i = 0; i < N; ++i) {
        if (std::strcmp(names[i], name) == 0) return i;
    }
    return 0;
}

std::vector<uint8_t> Encode(const rt::Scene& scene, unsigned size, const unsigned (&factors)[4]) {
    const rt::Look look = rt::LookOf(scene);
    Bytes out;
    const bool classic = scene.path == rt::kClassic;
    const unsigned depth = static_cast<unsigned>(
        std::find(std::begin(rt::kFormats), std::end(rt::kFormats), scene.format) - std::begin(rt::kFormats));
    // The path and the depth, in the order of rt::kFormats; a layer of size x size; the factors; frame 0.
    out.U8((classic ? 1 : 0) | depth << 1);
    out.U8(0), out.U8(size), out.U8(size);
    out.U8(Factor(factors[0], factors[1])), out.U8(Factor(factors[2], factors[3]));
    out.U8(0);
    if (classic) {
        out.U8(0);  // the buffer of the whole output
    } else {
        out.U8(0);                                        // the whole request
        out.U8(scene.tile != 0 ? 0x80 | 1 << 2 | 1 : 0);  // 2 x 2 tiles
    }
    // Grid Rotation raw, for rotations that are not steps of 1.5 degrees.
    out.U16(1u << (PARAM_GRID_ROTATION - 1));
    out.U8(0xC0), out.S32(static_cast<int32_t>(std::lround(look.rotation * 65536)));
    out.U8(0);  // no faults
    // The look.
    out.U8(Index(look.geometry, kGeometries) | Index(look.sample, kSamples) << 3 |
           (look.antialias ? 1 : 0) << 4 | static_cast<unsigned>(std::lround(look.gap / 0.75)) << 5);
    out.U8(static_cast<unsigned>(look.cellSize) - 2), out.U8(0);
    out.U8((static_cast<unsigned>(look.scaleU) - 10) / 2);
    out.U8(std::min(255u, (static_cast<unsigned>(look.scaleV) - 10) / 2));
    out.U8(0);  // the rotation, raw above
    out.U8(static_cast<unsigned>(look.centerX) % (size + 1)),
        out.U8(static_cast<unsigned>(look.centerY) % (size + 1));
    // The layer's pattern, and the last byte four host threads.
    out.U8(7);
    return out.data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zm_render_seeds DIR\n");
        return 2;
    }
    const unsigned factors[][4] = {{1, 1, 1, 1}, {1, 2, 1, 3}, {2, 3, 3, 4}};
    int i = 0;
    for (const rt::Scene& scene : rt::kScenes) {
        for (int j = 0; j < 3; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "/scene-%02d-%d", i, j);
            const std::vector<uint8_t> bytes = Encode(scene, 32, factors[j]);
            std::ofstream file(argv[1] + std::string(name), std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            if (!file) {
                std::fprintf(stderr, "zm_render_seeds: cannot write %s%s\n", argv[1], name);
                return 1;
            }
        }
        ++i;
    }
    return 0;
}
