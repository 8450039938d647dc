// The classic Render: the host hands over the parameter values at the frame's time, the whole
// input layer in entry 0 and an output buffer that may cover any rectangle of the layer.
#include "emulator/RenderPaths.h"

namespace zm {

void RenderClassic(const FrameJob& job, FrameRender& render) {
    const RenderOptions& options = job.options;
    const PF_LRect buffer =
        (options.buffer.right > options.buffer.left && options.buffer.bottom > options.buffer.top)
            ? options.buffer
            : PF_LRect{0, 0, job.layer.width(), job.layer.height()};
    render.outputRect = buffer;
    render.output = std::make_unique<World>(buffer.right - buffer.left, buffer.bottom - buffer.top,
                                            job.layer.format(), options.layout, job.host.worlds());
    // The strict host hands over its own copy of the layer, to tell afterwards whether the
    // effect wrote to it; the production host the layer itself, unless another layout is asked.
    const bool strict = job.host.policy() == HostPolicy::Strict;
    const std::unique_ptr<World> copy =
        strict || job.layer.layout() != options.layout
            ? job.layer.Copy({0, 0, job.layer.width(), job.layer.height()}, options.layout, job.host.worlds())
            : nullptr;
    const World& input = copy ? *copy : job.layer;

    const double frame = options.frame;
    std::vector<PF_ParamDef> defs(job.values.size() + 1);
    std::vector<PF_ParamDef*> params(defs.size());
    defs[0].param_type = PF_Param_LAYER;
    defs[0].u.ld = *input.def();
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i > 0) {
            const auto index = static_cast<PF_ParamIndex>(i);
            defs[i] = job.values.DefinitionAt(index, frame, options.downsample);
            if (options.adjustParam) options.adjustParam(index, defs[i]);
        }
        params[i] = &defs[i];
    }

    Checkouts checkouts(job.values, job.time, job.layer, job.host.injected(), options.downsample,
                        options.layout, job.host.worlds());
    checkouts.adjustParam = options.adjustParam;
    CommandRecord record;
    record.cmd = PF_Cmd_RENDER;
    PF_OutData out{};
    record.outcome =
        job.host.Send(PF_Cmd_RENDER, out, params.data(), render.output->def(), nullptr, [&](PF_InData& in) {
            in.output_origin_x = buffer.left;
            in.output_origin_y = buffer.top;
            PrepareInData(job, checkouts, in);
        });
    record.calls = checkouts.calls();
    if (!render.output->PaddingIntact()) {
        record.outcome.leftovers.push_back("the output buffer was written outside its rows");
    }
    if (strict && (!copy->SamePixels(job.layer, 0, 0, &job.host.threads()) || !copy->PaddingIntact())) {
        record.outcome.leftovers.push_back("the input layer was written to");
    }
    render.err = record.outcome.err;
    render.commands.push_back(std::move(record));
}

}  // namespace zm
