// libFuzzer target: zmosaic's render command line as a user can give it. One input is the
// arguments after "render", separated by NUL bytes, with the options the built module
// publishes; what parses is taken further the way a run takes it: the frame list, the sequence
// names, the frame rate, the memory size, the downsample factors and the effect's values and
// keyframes, applied to a layer. Anything may be refused with an exception that carries a
// message; nothing may crash, hang or recurse without bound.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands/RenderCommand.h"
#include "cli/effect/EffectInfo.h"
#include "cli/effect/EffectOptions.h"
#include "cli/media/FrameBounds.h"
#include "cli/media/FramePattern.h"
#include "cli/video/FrameRate.h"
#include "emulator/Description.h"
#include "emulator/Module.h"
#include "emulator/ParamValues.h"

namespace {

struct Module {
    std::vector<zm::ParamDefinition> definitions;
    std::vector<zm::cli::EffectParam> params;
};

const Module& TheModule() {
    static const Module* module = [] {
        const zm::Description description = zm::Describe(ZM_MODULE_PATH);
        auto* made = new Module;
        made->definitions = description.Definitions();
        made->params = zm::cli::DescribeParams(description.params);
        return made;
    }();
    return *module;
}

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static zm::Module keep(ZM_MODULE_PATH);
    TheModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"zmosaic", "render"};
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());

    const Module& module = TheModule();
    CLI::App app;
    zm::cli::RenderSettings settings;
    CLI::App* render = app.add_subcommand("render");
    zm::cli::AddRenderOptions(*render, module.params, settings);
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Error&) {
        return 0;
    }
    const auto tryTo = [](const auto& step) {
        try {
            step();
        } catch (const std::invalid_argument& e) {
            if (!*e.what()) Broken("a refusal without a message");
        } catch (const std::runtime_error& e) {
            if (!*e.what()) Broken("a failure without a message");
        }
    };
    tryTo([&] {
        if (settings.frames.empty()) return;
        const std::vector<zm::cli::FrameRange> ranges = zm::cli::ParseFrameList(settings.frames);
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].last < ranges[i].first || (i > 0 && ranges[i].first <= ranges[i - 1].last))
                Broken("a frame list out of order");
        }
        zm::cli::FirstMissing(ranges, {1, 2, 3, 1001, 1002});
    });
    for (const std::string& name : {settings.input, settings.output}) {
        if (const auto pattern = zm::cli::FramePattern::Parse(name)) {
            if (pattern->digits < 1) Broken("a pattern of no digits");
            pattern->Path(-2147483647 - 1);
            pattern->Path(2147483647);
        }
    }
    if (!settings.fps.empty()) {
        if (const auto rate = zm::cli::ParseFrameRate(settings.fps);
            rate && (rate->num <= 0 || rate->den <= 0))
            Broken("a frame rate that is not positive");
    }
    if (!settings.maxMemory.empty()) {
        if (const auto bytes = zm::cli::ParseMemorySize(settings.maxMemory); bytes && *bytes == 0)
            Broken("a memory size of nothing");
    }
    tryTo([&] {
        const zm::DownsampleFactors f = zm::cli::ParseDownsample(settings.downsample);
        if (f.x.num < 1 || f.y.num < 1 || f.x.den > 64 || f.y.den > 64)
            Broken("a downsample factor out of range");
    });
    tryTo([&] {
        zm::ParamValues values(module.definitions, 64, 48);
        zm::cli::ApplyEffectOptions(settings.effect, module.params, values, 64, 48);
        for (PF_ParamIndex i = 1; i <= values.size(); ++i) {
            for (const double frame : {-1e9, 0.0, 1.5, 1e9}) values.DefinitionAt(i, frame);
        }
    });
    return 0;
}
