// The benchmark matrix: every setting a frame benchmark varies, the name each case is known by
// (bench/compare asks for cases by these names), and the sets of cases to run.
#pragma once

#include <string>
#include <vector>

#include "AE_EffectSuites.h"
#include "emulator/PixelFormat.h"
#include "params/ParamChoices.h"
#include "tests/e2e/render_look.h"

namespace zm::bench {

inline const char* const kGeometries[] = {ZM_GEOMETRY_CHOICES(ZM_CHOICE_NAME)};

// The look of the base case: tiles of 16 pixels, the rest at the look's defaults.
inline rt::Look BaseLook() {
    rt::Look look;
    look.cellSize = 16;
    return look;
}

struct Case {
    rt::Look look = BaseLook();  // every parameter but Grid Center, which CaseLook places
    int width = 1920;
    int height = 1080;
    int bits = 8;  // 8, 16 or 32 (float)
    // The grid centred half a pixel right of and below the layer's centre, so that the grid's
    // vertex lies on a pixel's centre rather than between pixels: with it every geometry has
    // pixels on its tiles' edges, as a grid placed anywhere does; without it Square has none.
    bool halfPixel = false;
    int threads = 0;  // the host's threads; 0 is one per core
};

// The look a case renders with: Grid Center at the layer's centre, or half a pixel past it.
inline rt::Look CaseLook(const Case& c) {
    rt::Look look = c.look;
    look.centerX = c.width / 2.0 + (c.halfPixel ? 0.5 : 0.0);
    look.centerY = c.height / 2.0 + (c.halfPixel ? 0.5 : 0.0);
    return look;
}

inline PF_PixelFormat FormatOf(const Case& c) { return FormatOfBits(c.bits); }

inline std::string SizeName(const Case& c) {
    if (c.width == 1920 && c.height == 1080) return "1080p";
    if (c.width == 3840 && c.height == 2160) return "4K";
    return std::to_string(c.width) + "x" + std::to_string(c.height);
}

inline std::string Number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// For instance Hex/1080p/8bit/Average/aa1/gap1/cell40/rot0/threads:all, and with the centre
// on a half pixel Hex/1080p/8bit/Average/aa1/gap0/cell16/rot30/half/threads:all.
inline std::string CaseName(const Case& c) {
    return std::string(c.look.geometry) + "/" + SizeName(c) + "/" + std::to_string(c.bits) + "bit/" +
           c.look.sample + "/aa" + (c.look.antialias ? "1" : "0") + "/gap" + Number(c.look.gap) + "/cell" +
           Number(c.look.cellSize) + "/rot" + Number(c.look.rotation) + (c.halfPixel ? "/half" : "") +
           "/threads:" + (c.threads == 0 ? std::string("all") : std::to_string(c.threads));
}

// For each geometry: the base case (1080p, 8 bits, Average, antialiased, no gap, 16 px, no
// rotation, all cores), and the base with one setting changed at a time, the centre on a half
// pixel at rotation 0 and 30 and on one thread among them; then the cases bench/compare sets
// against the peers.
inline std::vector<Case> DefaultCases() {
    std::vector<Case> cases;
    for (const char* geometry : kGeometries) {
        Case base;
        base.look.geometry = geometry;
        cases.push_back(base);
        auto vary = [&](auto change) {
            Case c = base;
            change(c);
            cases.push_back(c);
        };
        vary([](Case& c) { c.width = 3840, c.height = 2160; });
        vary([](Case& c) { c.bits = 16; });
        vary([](Case& c) { c.bits = 32; });
        vary([](Case& c) { c.look.sample = "Center"; });
        vary([](Case& c) { c.look.antialias = false; });
        vary([](Case& c) { c.look.gap = 1; });
        vary([](Case& c) { c.look.cellSize = 40; });
        vary([](Case& c) { c.look.cellSize = 100; });
        vary([](Case& c) { c.look.rotation = 30; });
        vary([](Case& c) { c.threads = 1; });
        vary([](Case& c) { c.threads = 8; });
        vary([](Case& c) { c.halfPixel = true; });
        vary([](Case& c) { c.halfPixel = true, c.look.rotation = 30; });
        vary([](Case& c) { c.halfPixel = true, c.threads = 1; });
    }
    Case hex40;
    hex40.look.geometry = "Hex";
    hex40.look.cellSize = 40;
    hex40.look.gap = 1;
    cases.push_back(hex40);
    return cases;
}

// Every combination of the settings the matrix varies: hours of running.
inline std::vector<Case> FullMatrix() {
    std::vector<Case> cases;
    for (const char* geometry : kGeometries)
        for (int size = 0; size < 2; ++size)
            for (int bits : {8, 16, 32})
                for (const char* sample : {"Average", "Center"})
                    for (bool antialias : {true, false})
                        for (double gap : {0.0, 1.0})
                            for (double cell : {16.0, 40.0, 100.0})
                                for (double rotation : {0.0, 30.0})
                                    for (bool half : {false, true})
                                        for (int threads : {0, 1}) {
                                            Case c;
                                            c.look.geometry = geometry;
                                            c.width = size == 0 ? 1920 : 3840;
                                            c.height = size == 0 ? 1080 : 2160;
                                            c.bits = bits;
                                            c.look.sample = sample;
                                            c.look.antialias = antialias;
                                            c.look.gap = gap;
                                            c.look.cellSize = cell;
                                            c.look.rotation = rotation;
                                            c.halfPixel = half;
                                            c.threads = threads;
                                            cases.push_back(c);
                                        }
    return cases;
}

// The cases of this run: the full matrix when the arguments hold --full_matrix (which is
// taken out of them), else the default cases.
inline std::vector<Case> CasesFromArguments(int& argc, char** argv) {
    bool full = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--full_matrix")
            full = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return full ? FullMatrix() : DefaultCases();
}

}  // namespace zm::bench
