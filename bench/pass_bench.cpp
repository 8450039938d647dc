// The two passes of a frame apart, with the plug-in's code linked in and run as one command of
// the host emulator: band sampling (PrepareMosaic: the table sized, zeroed and filled, with the
// pixel pass's arrays filled band by band beside it) and pixel iteration (IteratePixels over a
// table and arrays filled beforehand). The frame fields are those of a
// classic Render of the whole layer. Host/... is the host's share of the pixel pass: the
// emulator's iteration at the case's depth with a per-pixel function that only stores a
// constant, which is what our per-pixel cost is counted above.
//
//   pass_bench --benchmark_filter='Sampling/Hex'   the usual Google Benchmark flags
//   pass_bench --full_matrix                       every combination (hours)
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/Cases.h"
#include "bench/FrameCounters.h"
#include "bench/Layer.h"
#include "bench/RunCases.h"
#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/Suites.h"
#include "grid/BuildGridInfo.h"
#include "grid/PopupValues.h"
#include "output/IteratePixels.h"
#include "output/PixelTables.h"
#include "params/ParamTable.h"
#include "sampling/PrepareMosaic.h"

namespace {

PF_Fixed Fixed(double value) { return static_cast<PF_Fixed>(std::lround(value * 65536.0)); }

// One frame of a case, set up as Render sets it up before its two passes.
struct Frame {
    explicit Frame(const zm::bench::Case& c)
        : host(zm::NoModule{}, c.threads),
          layer(zm::bench::MakeLayer(c.width, c.height, zm::bench::FormatOf(c))),
          output(c.width, c.height, zm::bench::FormatOf(c)) {
        host.inData.width = c.width;
        host.inData.height = c.height;
        host.inData.downsample_x = PF_RationalScale{1, 1};
        host.inData.downsample_y = PF_RationalScale{1, 1};
        BuildGrid(c);
        info.source = layer->def();
        info.sourceWidth = info.layerRight = c.width;
        info.sourceHeight = info.layerBottom = c.height;
    }

    void BuildGrid(const zm::bench::Case& c) {
        PF_ParamDef defs[PARAM_COUNT] = {};
        defs[PARAM_GRID_GEOMETRY].u.pd.value = c.geometry;
        defs[PARAM_GRID_CENTER].u.td.x_value = Fixed(zm::bench::CenterX(c));
        defs[PARAM_GRID_CENTER].u.td.y_value = Fixed(zm::bench::CenterY(c));
        defs[PARAM_GRID_ANCHOR].u.pd.value = ANCHOR_VERTEX;
        defs[PARAM_GRID_ROTATION].u.ad.value = Fixed(c.rotation);
        defs[PARAM_CELL_SIZE].u.fs_d.value = c.cell;
        defs[PARAM_CELL_SCALE_U].u.fs_d.value = 100.0;
        defs[PARAM_CELL_SCALE_V].u.fs_d.value = 100.0;
        defs[PARAM_SAMPLE].u.pd.value = c.sample;
        defs[PARAM_GAP_WIDTH].u.fs_d.value = c.gap;
        defs[PARAM_ANTIALIASING].u.bd.value = c.antialias ? 1 : 0;
        PF_ParamDef* params[PARAM_COUNT];
        for (int k = 0; k < PARAM_COUNT; ++k) params[k] = &defs[k];
        zm::CommandScope command(host);
        BuildGridInfo(command.in_data(), params, info);
    }

    zm::Host host;
    std::unique_ptr<zm::World> layer;
    zm::World output;
    GridInfo info{};
};

void BM_Sampling(benchmark::State& state, zm::bench::Case c) {
    Frame frame(c);
    zm::CommandScope command(frame.host);
    for (auto _ : state) {
        std::vector<MosaicColor> table;
        LatticeAxes axes;
        PixelTables pixelTables;
        frame.info.cells = nullptr;
        PrepareMosaic(command.in_data(), frame.info, frame.output.def(), frame.output.format(), table, axes,
                      Shortcuts::On, PixelTablesFollowUp(pixelTables));
        benchmark::DoNotOptimize(table.data());
    }
    if (frame.info.cells == nullptr) state.SkipWithError("the table was refused");
    zm::bench::SetFrameCounters(state, static_cast<double>(c.width) * c.height);
}

void BM_Pixels(benchmark::State& state, zm::bench::Case c) {
    Frame frame(c);
    zm::CommandScope command(frame.host);
    std::vector<MosaicColor> table;
    LatticeAxes axes;
    PixelTables pixelTables;
    PrepareMosaic(command.in_data(), frame.info, frame.output.def(), frame.output.format(), table, axes,
                  Shortcuts::On, PixelTablesFollowUp(pixelTables));
    if (frame.info.cells == nullptr) state.SkipWithError("the table was refused");
    for (auto _ : state) {
        const PF_Err err = IteratePixels(command.in_data(), frame.info, pixelTables, frame.output.format(),
                                         frame.output.def(), frame.output.def());
        if (err != PF_Err_NONE) {
            state.SkipWithError(("iteration failed with error " + std::to_string(err)).c_str());
            break;
        }
        benchmark::DoNotOptimize(frame.output.def()->data);
    }
    zm::bench::SetFrameCounters(state, static_cast<double>(c.width) * c.height);
}

template <class Pixel>
PF_Err StoreConstant(void*, A_long, A_long, Pixel*, Pixel* out) {
    *out = Pixel{1, 2, 3, 4};
    return PF_Err_NONE;
}

PF_Err IterateConstant(const zm::bench::Case& c, PF_InData* in_data, PF_LayerDef* world) {
    const A_long rows = world->height;
    if (c.bits == 16)
        return zm::Iterate16Suite()->iterate(in_data, 0, rows, world, nullptr, nullptr,
                                             StoreConstant<PF_Pixel16>, world);
    if (c.bits == 32)
        return zm::IterateFloatSuite()->iterate(in_data, 0, rows, world, nullptr, nullptr,
                                                StoreConstant<PF_PixelFloat>, world);
    return zm::Iterate8Suite()->iterate(in_data, 0, rows, world, nullptr, nullptr, StoreConstant<PF_Pixel>,
                                        world);
}

void BM_Host(benchmark::State& state, zm::bench::Case c) {
    zm::Host host(zm::NoModule{}, c.threads);
    zm::World output(c.width, c.height, zm::bench::FormatOf(c));
    zm::CommandScope command(host);
    for (auto _ : state) {
        const PF_Err err = IterateConstant(c, command.in_data(), output.def());
        if (err != PF_Err_NONE) {
            state.SkipWithError(("iteration failed with error " + std::to_string(err)).c_str());
            break;
        }
        benchmark::DoNotOptimize(output.def()->data);
    }
    zm::bench::SetFrameCounters(state, static_cast<double>(c.width) * c.height);
}

}  // namespace

int main(int argc, char** argv) {
    return zm::bench::RunCases(argc, argv,
                               {{"Sampling", BM_Sampling}, {"Pixels", BM_Pixels}, {"Host", BM_Host}});
}
