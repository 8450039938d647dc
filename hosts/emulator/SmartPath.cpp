// The SmartFX path: for every tile of the output, Smart Pre-Render asks for the input it
// needs, Smart Render draws the tile into the output world it checks out, the host pastes the
// tile into the frame (or, when the tile is the whole frame, keeps its world as the frame) and
// then frees the pre-render data through the effect's deleter.
#include <algorithm>
#include <cstring>
#include <optional>

#include "emulator/PixelFormat.h"
#include "emulator/RenderPaths.h"

namespace zm {

namespace {

bool Empty(const PF_LRect& r) { return r.right <= r.left || r.bottom <= r.top; }

PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b) {
    PF_LRect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

A_short BitDepth(PF_PixelFormat format) {
    return WithPixel(format,
                     []<class Pixel>(Pixel) { return static_cast<A_short>(PixelTraits<Pixel>::bits); });
}

bool SameRect(const PF_LRect& a, const PF_LRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The frame before any tile is pasted into it: transparent black.
std::unique_ptr<World> BlankFrame(const FrameJob& job, const PF_LRect& rect) {
    return std::make_unique<World>(rect.right - rect.left, rect.bottom - rect.top, job.layer.format(),
                                   WorldLayout{}, job.host.worlds());
}

// Copies the tile, which lies at tileRect of the layer, into the frame at frameRect.
void Paste(const World& tile, const PF_LRect& tileRect, World& frame, const PF_LRect& frameRect) {
    const PF_LRect r = Intersect(tileRect, frameRect);
    const size_t pixelSize = PixelSize(frame.format());
    const size_t bytes = static_cast<size_t>(r.right - r.left) * pixelSize;
    for (A_long y = r.top; y < r.bottom; ++y) {
        std::memcpy(frame.Row(y - frameRect.top) + (r.left - frameRect.left) * pixelSize,
                    tile.Row(y - tileRect.top) + (r.left - tileRect.left) * pixelSize, bytes);
    }
}

// One pre-render and render of the request; false when a command failed.
bool RenderTile(const FrameJob& job, const PF_LRect& request, FrameRender& render) {
    Checkouts checkouts(job.values, job.time, job.layer, job.host.injected(), job.options.downsample,
                        job.options.layout, job.host.worlds());
    checkouts.adjustParam = job.options.adjustParam;
    auto prepare = [&](PF_InData& in) { PrepareInData(job, checkouts, in); };

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = request;
    preInput.output_request.channel_mask = 0xF;
    preInput.bitdepth = BitDepth(job.layer.format());
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &checkouts.preRenderCallbacks};
    PF_OutData out{};
    CommandRecord pre;
    pre.cmd = PF_Cmd_SMART_PRE_RENDER;
    pre.outcome = job.host.Send(PF_Cmd_SMART_PRE_RENDER, out, nullptr, nullptr, &preExtra, prepare);
    // The effect's pre-render data is freed through its deleter however the tile ends, when the
    // host's own work throws too.
    struct FreePreRenderData {
        const PF_PreRenderOutput& output;
        FrameRender& render;
        std::optional<size_t> record;  // the pre-render's, once it is kept
        ~FreePreRenderData() {
            if (output.delete_pre_render_data_func == nullptr) return;
            output.delete_pre_render_data_func(output.pre_render_data);
            if (record) ++render.commands[*record].deleterCalls;
        }
    } freeData{preOutput, render, std::nullopt};
    pre.calls = checkouts.calls();
    pre.preRender = preOutput;
    if (preOutput.pre_render_data != nullptr && preOutput.delete_pre_render_data_func == nullptr) {
        pre.outcome.leftovers.push_back("pre-render data handed over without a deleter");
    }
    const bool preOk = pre.outcome.err == PF_Err_NONE;
    if (!preOk) render.err = pre.outcome.err;
    render.commands.push_back(std::move(pre));
    freeData.record = render.commands.size() - 1;

    bool ok = preOk;
    const PF_LRect result = preOutput.result_rect;
    if (preOk && !Empty(result)) {
        checkouts.SetOutputSize(result.right - result.left, result.bottom - result.top);
        PF_SmartRenderInput input{};
        input.output_request = preInput.output_request;
        input.bitdepth = preInput.bitdepth;
        input.pre_render_data = preOutput.pre_render_data;
        PF_SmartRenderExtra extra{&input, &checkouts.smartRenderCallbacks};
        CommandRecord smart;
        smart.cmd = PF_Cmd_SMART_RENDER;
        smart.outcome = job.host.Send(PF_Cmd_SMART_RENDER, out, nullptr, nullptr, &extra, prepare);
        smart.calls = checkouts.calls();
        if (!checkouts.output()->PaddingIntact()) {
            smart.outcome.leftovers.push_back("the output world was written outside its rows");
        }
        const WorldLayout& layout = job.options.layout;
        const bool wholeFrame = render.output == nullptr && SameRect(result, render.outputRect) &&
                                layout.extraRowBytes == 0 && !layout.bottomUp;
        if (wholeFrame) {
            render.output = checkouts.TakeOutput();
        } else {
            if (render.output == nullptr) render.output = BlankFrame(job, render.outputRect);
            Paste(*checkouts.output(), result, *render.output, render.outputRect);
        }
        if (smart.outcome.err != PF_Err_NONE) {
            render.err = smart.outcome.err;
            ok = false;
        }
        render.commands.push_back(std::move(smart));
    }
    return ok;
}

}  // namespace

void RenderSmart(const FrameJob& job, FrameRender& render) {
    const RenderOptions& options = job.options;
    const PF_LRect layer = {0, 0, job.layer.width(), job.layer.height()};
    const bool whole = Empty(options.request);
    render.outputRect = whole ? layer : Intersect(options.request, layer);
    if (options.tileWidth <= 0 || options.tileHeight <= 0) {
        RenderTile(job, whole ? layer : options.request, render);
    } else {
        const PF_LRect& frame = render.outputRect;
        bool ok = true;
        for (A_long top = frame.top; ok && top < frame.bottom; top += options.tileHeight) {
            for (A_long left = frame.left; ok && left < frame.right; left += options.tileWidth) {
                const PF_LRect tile =
                    Intersect({left, top, left + options.tileWidth, top + options.tileHeight}, frame);
                ok = RenderTile(job, tile, render);
            }
        }
    }
    if (render.output == nullptr) render.output = BlankFrame(job, render.outputRect);
}

}  // namespace zm
