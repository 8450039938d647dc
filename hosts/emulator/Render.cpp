/*
 * Renders frames of one effect applied to a layer of fixed size, and fills in the in_data that its
 * commands receive. RenderFrame validates the request, brings the layer to the size and pixel
 * format the effect works in, hands a job to the smart or classic path and converts the output
 * back. RenderFrames runs it for a list of frames, on several threads when the effect declares
 * that it can. An Effect keeps the layer size it was built with, and each later layer must match
 * it.
 */
#include "emulator/Render.h"

#include <exception>
#include <stdexcept>

#include "emulator/RenderPaths.h"

namespace zm {

namespace {

// The layer is one the host can have: at most its largest world a side.
void CheckLayer(A_long width, A_long height) {
    if (width < 0 || height < 0 || width > kLargestWorldSide || height > kLargestWorldSide) {
        throw std::invalid_argument("a layer of " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is not one the host makes (up to " + std::to_string(kLargestWorldSide) +
                                    " pixels a side)");
    }
}

// The module's description, once the layer is one the host can have.
Description Described(const std::string& modulePath, A_long width, A_long height) {
    // The size is checked first, so an impossible layer is reported before the module is
    // described.
    CheckLayer(width, height);
    return Describe(modulePath);
}

// The description, once the layer is one the host can have.
const Description& Checked(const Description& description, A_long width, A_long height) {
    // Handing the description back lets the check run inside the constructor's initialiser for
    // host_, before the host is built from it.
    CheckLayer(width, height);
    return description;
}

}  // namespace

std::vector<std::string> FrameRender::Leftovers() const {
    std::vector<std::string> lines;
    for (const CommandRecord& command : commands) {
        for (const std::string& line : command.outcome.leftovers) {
            lines.push_back("command " + std::to_string(command.cmd) + ": " + line);
        }
    }
    return lines;
}

// width and height stay those of the full-size layer, while extent_hint covers the layer actually
// passed, which may be reduced: 1920x1080 at half size keeps a width of 1920 with an extent 960
// wide.
void PrepareInData(const FrameJob& job, Checkouts& checkouts, PF_InData& in) {
    in.width = job.width;
    in.height = job.height;
    in.extent_hint = {0, 0, job.layer.width(), job.layer.height()};
    in.downsample_x = job.options.downsample.x;
    in.downsample_y = job.options.downsample.y;
    in.current_time = TimeOfFrame(job.time, job.options.frame);
    in.time_step = job.time.time_step;
    in.local_time_step = job.time.time_step;
    in.time_scale = job.time.time_scale;
    // One more than the stored parameters, for the input layer, which is the same count that
    // ParamList::Unfinished expects.
    in.num_params = job.values.size() + 1;
    checkouts.BeginCommand();
    checkouts.Install(in);
    // The hook runs last, so it sees the finished fields and can override them.
    if (job.options.adjust) job.options.adjust(in);
}

Effect::Effect(const Description& description, A_long layerWidth, A_long layerHeight, int threads,
               HostPolicy policy)
    : host_(Checked(description, layerWidth, layerHeight).module, threads, policy),
      declared_(description.declared),
      values_(description.Definitions(), layerWidth, layerHeight),
      width_(layerWidth),
      height_(layerHeight) {}

Effect::Effect(const std::string& modulePath, A_long layerWidth, A_long layerHeight, int threads)
    : Effect(Described(modulePath, layerWidth, layerHeight), layerWidth, layerHeight, threads) {}

// The checks come before any world is made, so a refused request costs no pixel work.
FrameRender Effect::RenderFrame(const World& layer, const RenderOptions& options) {
    if (layer.width() != width_ || layer.height() != height_) {
        throw std::invalid_argument("the layer is " + std::to_string(layer.width()) + "x" +
                                    std::to_string(layer.height()) + ", the effect was applied to " +
                                    std::to_string(width_) + "x" + std::to_string(height_));
    }
    CheckFactors(options.downsample);
    if (host_.policy() != HostPolicy::Strict && (options.adjust || options.adjustParam)) {
        throw std::logic_error("a test's hooks on in_data and definitions need the strict host");
    }
    const DeclaredFlags& declared = declared_;
    if (options.path == RenderPath::Smart && !declared.smartRender()) {
        throw std::invalid_argument("SmartFX asked of an effect that does not declare it in Global Setup");
    }
    // Smart is either asked for, and then known to be declared, or chosen under Host because the
    // effect declares it. Everything else renders the classic way.
    const bool smart =
        options.path == RenderPath::Smart || (options.path == RenderPath::Host && declared.smartRender());
    // Stays null at full size, where the caller's layer is used directly. This world and the
    // converted one must live until rendering ends, because the job only refers to their pixels.
    std::unique_ptr<World> reduced =
        options.downsample.full() ? nullptr : Downsample(layer, options.downsample, host_.worlds());
    const World& atSize = reduced ? *reduced : layer;
    const PF_PixelFormat format = RenderFormat(layer.format(), declared);
    // The test looks at layer but the conversion takes atSize, so this relies on Downsample
    // keeping the pixel format.
    std::unique_ptr<World> converted =
        format == layer.format() ? nullptr : ConvertWorld(atSize, format, host_.worlds());
    const FrameJob job{host_, values_, time_, width_, height_, converted ? *converted : atSize, options};
    FrameRender render;
    if (smart) {
        RenderSmart(job, render);
    } else {
        RenderClassic(job, render);
    }
    // The caller gets the output in the format of the layer it passed, whichever one the effect
    // rendered in.
    if (converted) render.output = ConvertWorld(*render.output, layer.format(), host_.worlds());
    return render;
}

std::vector<FrameRender> Effect::RenderFrames(const World& layer, const std::vector<RenderOptions>& frames) {
    std::vector<FrameRender> renders(frames.size());
    std::vector<std::exception_ptr> failures(frames.size());
    auto render = [&](int, int i) {
        // Each frame writes only its own slot in renders and failures, so the threads need no lock
        // for them. Catching here lets the remaining frames run after one has failed.
        try {
            renders[i] = RenderFrame(layer, frames[i]);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    const int count = static_cast<int>(frames.size());
    if (declared_.threadedRendering()) {
        host_.threads().Run(count, 1, render);
    } else {
        // Without the declaration the frames run one after another on the calling thread.
        for (int i = 0; i < count; ++i) render(0, i);
    }
    // When several frames failed, the one earliest in the list is reported, whichever finished
    // first, and the frames that succeeded are discarded.
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    return renders;
}

}  // namespace zm
