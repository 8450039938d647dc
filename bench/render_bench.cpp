// Whole frames rendered through the built module by the host emulator, over the benchmark
// matrix of bench/Cases.h, in three ways:
//   Render/...       the classic Render command alone, with the layer and an output world that
//                    the host keeps from frame to frame: the effect's own cost;
//   Frame/...        Effect::RenderFrame on the SmartFX path (Smart Pre-Render, Smart Render)
//                    on the production host, as the tools render: with the emulator's own work
//                    for every frame (the output world laid out, the layer handed over);
//   StrictFrame/...  the same on the strict host, the tests', which also copies the input out
//                    for checkout_layer_pixels and compares it with the layer at check-in.
//
//   render_bench                                   the default cases
//   render_bench --full_matrix                     every combination (hours)
//   render_bench --benchmark_filter='Hex/1080p'    the usual Google Benchmark flags
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/Cases.h"
#include "bench/FrameCounters.h"
#include "bench/Layer.h"
#include "bench/RunCases.h"
#include "emulator/Render.h"
#include "emulator/RenderPaths.h"

namespace {

// A host that sends the classic Render for frame 0 of the layer into the same output world
// every time.
class RenderCommand {
public:
    RenderCommand(zm::Effect& effect, const zm::World& layer)
        : job_{effect.host(), effect.values(), effect.time(), layer.width(), layer.height(), layer, options_},
          checkouts_(effect.values(), effect.time(), layer, effect.host().injected()),
          output_(layer.width(), layer.height(), layer.format()),
          defs_(effect.values().size() + 1) {
        defs_[0].param_type = PF_Param_LAYER;
        defs_[0].u.ld = *layer.def();
        for (size_t i = 0; i < defs_.size(); ++i) {
            if (i > 0) defs_[i] = effect.values().DefinitionAt(static_cast<PF_ParamIndex>(i), 0);
            params_.push_back(&defs_[i]);
        }
    }

    zm::CommandOutcome Send() {
        PF_OutData out{};
        return job_.host.Send(PF_Cmd_RENDER, out, params_.data(), output_.def(), nullptr,
                              [&](PF_InData& in) { zm::PrepareInData(job_, checkouts_, in); });
    }
    const zm::World& output() const { return output_; }

private:
    const zm::RenderOptions options_;
    const zm::FrameJob job_;
    zm::Checkouts checkouts_;
    zm::World output_;
    std::vector<PF_ParamDef> defs_;
    std::vector<PF_ParamDef*> params_;
};

void BM_Render(benchmark::State& state, zm::bench::Case c) {
    auto layer = zm::bench::MakeLayer(c.width, c.height, zm::bench::FormatOf(c));
    zm::Effect effect(ZM_MODULE_PATH, c.width, c.height, c.threads);
    rt::SetLook(effect.values(), zm::bench::CaseLook(c));
    RenderCommand command(effect, *layer);
    for (auto _ : state) {
        const zm::CommandOutcome outcome = command.Send();
        if (outcome.err != PF_Err_NONE || !outcome.leftovers.empty()) {
            state.SkipWithError(("render failed with error " + std::to_string(outcome.err)).c_str());
            break;
        }
        benchmark::DoNotOptimize(command.output().def()->data);
    }
    zm::bench::SetFrameCounters(state, static_cast<double>(c.width) * c.height);
}

void FrameOn(benchmark::State& state, const zm::bench::Case& c, zm::HostPolicy policy) {
    auto layer = zm::bench::MakeLayer(c.width, c.height, zm::bench::FormatOf(c));
    zm::Effect effect(zm::Describe(ZM_MODULE_PATH), c.width, c.height, c.threads, policy);
    rt::SetLook(effect.values(), zm::bench::CaseLook(c));
    const zm::RenderOptions options;
    for (auto _ : state) {
        zm::FrameRender render = effect.RenderFrame(*layer, options);
        if (!render.ok()) {
            state.SkipWithError(("render failed with error " + std::to_string(render.err)).c_str());
            break;
        }
        benchmark::DoNotOptimize(render.output->def()->data);
    }
    zm::bench::SetFrameCounters(state, static_cast<double>(c.width) * c.height);
}

void BM_Frame(benchmark::State& state, zm::bench::Case c) { FrameOn(state, c, zm::HostPolicy::Production); }

void BM_StrictFrame(benchmark::State& state, zm::bench::Case c) { FrameOn(state, c, zm::HostPolicy::Strict); }

}  // namespace

int main(int argc, char** argv) {
    return zm::bench::RunCases(argc, argv,
                               {{"Render", BM_Render}, {"Frame", BM_Frame}, {"StrictFrame", BM_StrictFrame}});
}
