// zmosaic render: pictures, sequences and video through the effect, frame by frame, as the
// host renders them.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "cli/effect/EffectOptions.h"
#include "cli/video/VideoCodecs.h"
#include "emulator/Render.h"

namespace zm::cli {

struct RenderSettings {
    std::string input;
    std::string output;
    std::string frames;            // "1001-1100"; empty for all
    int stillFrame = 0;            // the frame a single picture is rendered at
    int depth = 0;                 // 8, 16 or 32; 0 for the input's own
    std::string downsample = "1";  // "N", "1/2" or "1/2x1/3"
    std::string tiles;             // "WxH"
    int threads = 0;
    std::string fps;  // empty: the video's own rate, else 24
    RenderPath path = RenderPath::Host;
    EncoderChoice encoding;     // --video-codec, --quality, --audio-codec, --encoder-option
    bool skipExisting = false;  // frames whose files are there whole are not rendered again
    std::string maxMemory;      // "8G"; empty for the default
    bool quiet = false;
    bool keepGoing = false;  // a damaged video's frames that decode make a success
    EffectOptions effect;
};

// Adds the render options, those of the effect's parameters included, to command.
void AddRenderOptions(CLI::App& command, const std::vector<EffectParam>& params, RenderSettings& settings);

// "N" is 1/N on both axes, "a/b" the factor a/b on both, "a/bxc/d" a/b across and c/d down;
// throws std::invalid_argument for anything else or a factor outside 1/64 to 1.
DownsampleFactors ParseDownsample(const std::string& text);

// Renders every frame and writes the output; throws std::runtime_error or
// std::invalid_argument with a one-line message, leaving no output behind but the frames of a
// sequence that were finished, which the message counts.
void RunRender(const RenderSettings& settings, const Description& effect,
               const std::vector<EffectParam>& params);

// A message for a frame whose render failed: the command, its host error code and what it
// left checked out.
std::string DescribeFailure(const FrameRender& render);

}  // namespace zm::cli
