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

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Cases.h"
#include "bench/FrameCounters.h"
#include "bench/Layer.h"
#include "bench/RunCases.h"
#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/ParamValues.h"
#include "emulator/Suites.h"
#include "grid/BuildGridInfo.h"
#include "output/IteratePixels.h"
#include "output/PixelTables.h"
#include "params/ParamTable.h"
#include "sampling/PrepareMosaic.h"
#include "shell/Commands.h"

namespace {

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

    // The parameters as the host hands them to Render: added by Params Setup, set to the
    // case's look.
    void BuildGrid(const zm::bench::Case& c) {
        PF_OutData out{};
        {
            zm::CommandScope command(host);
            if (ParamsSetup(command.in_data(), &out) != PF_Err_NONE)
                throw std::runtime_error("Params Setup failed");
        }
        zm::ParamValues values(host.params().Snapshot(), c.width, c.height);
        rt::SetLook(values, zm::bench::CaseLook(c));
        PF_ParamDef defs[PARAM_COUNT] = {};
        PF_ParamDef* params[PARAM_COUNT] = {&defs[0]};
        for (PF_ParamIndex k = 1; k < PARAM_COUNT; ++k) {
            defs[k] = values.DefinitionAt(k, 0);
            params[k] = &defs[k];
        }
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

// The emulator's iteration suite of each depth.
const PF_Iterate8Suite2* IterateSuite(PF_Pixel) { return zm::Iterate8Suite(); }
const PF_iterate16Suite2* IterateSuite(PF_Pixel16) { return zm::Iterate16Suite(); }
const PF_iterateFloatSuite1* IterateSuite(PF_PixelFloat) { return zm::IterateFloatSuite(); }

PF_Err IterateConstant(PF_InData* in_data, PF_LayerDef* world, PF_PixelFormat format) {
    return zm::WithPixel(format, [&]<class Pixel>(Pixel pixel) {
        return IterateSuite(pixel)->iterate(in_data, 0, world->height, world, nullptr, nullptr,
                                            StoreConstant<Pixel>, world);
    });
}

void BM_Host(benchmark::State& state, zm::bench::Case c) {
    zm::Host host(zm::NoModule{}, c.threads);
    zm::World output(c.width, c.height, zm::bench::FormatOf(c));
    zm::CommandScope command(host);
    for (auto _ : state) {
        const PF_Err err = IterateConstant(command.in_data(), output.def(), output.format());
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
