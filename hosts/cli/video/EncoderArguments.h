// The ffmpeg command that encodes zmosaic's frames into a video, made without running anything:
// the codec and settings chosen, the frames' times kept or retimed, the source's audio, colour
// tags, pixel shape and timecode carried.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "cli/video/FrameRate.h"
#include "cli/video/VideoCodecs.h"
#include "cli/video/VideoProbe.h"

namespace zm::cli {

// What a video is encoded as.
struct VideoTarget {
    int width = 0, height = 0;
    bool eightBit = true;  // 8-bit frames, else 16-bit
    bool alpha = false;    // the frames carry alpha worth keeping
    // The video the frames come from, whose pixel format, colour tags, aspect and audio are
    // carried; nothing for a sequence.
    const VideoInfo* source = nullptr;
    // The seconds of the source's audio that go with the frames; duration 0 for all of it.
    double audioStart = 0, audioDuration = 0;
    // The seconds by which the first frame comes after the start of that audio.
    double videoDelay = 0;
    // The frames' rate, or the rate their own times are steps of: the last frame lasts a step.
    FrameRate rate{25, 1};
    // The constant rate the frames are retimed to by their times (--fps); none to keep their
    // times where the container and codec keep them.
    std::optional<FrameRate> fps;
    EncoderChoice choice;  // the codecs and settings the user asked for
    // The source's audio streams, by number, that the container would refuse as they are,
    // though it takes their codec (damaged AAC of a transport stream into one): encoded again.
    std::vector<size_t> uncopyableAudio;
    std::string timecode;  // of the first frame; empty for none
    // How many times wider than the source's a pixel is shown: the render's downsampling down
    // over its downsampling across, so that the frames show the shape the source had.
    PF_RationalScale pixelWidening{1, 1};
};

// What a video is encoded as, and the lines that tell the user what was chosen for them.
struct EncoderPlan {
    VideoEncoding video;
    // The constant rate the frames are retimed to by their times; none when they keep them.
    std::optional<FrameRate> retimedTo;
    std::vector<std::string> notes;
    // Lines that tell what of the frames and the source the video cannot keep.
    std::vector<std::string> warnings;
};

// The ffmpeg command that encodes the frames of target, coming as NUT on its standard input,
// into path in the container formatPath names, and what it makes of them. Throws
// std::invalid_argument when the container or codec cannot take what target asks.
std::vector<std::string> EncoderArguments(const std::string& path, const std::string& formatPath,
                                          const VideoTarget& target, EncoderPlan& plan);

// The pixel format that encodes like format and holds odd sizes: 4:2:0 and 4:2:2 subsample
// chroma by two, so odd sizes are encoded without subsampling.
std::string FormatForSize(std::string format, int width, int height);

// The encoder's options the user gave (--encoder-option KEY=VALUE), as ffmpeg takes them for
// the video stream: {"-KEY:v", "VALUE", ...}.
std::vector<std::string> UserEncoderOptions(const EncoderChoice& choice);

}  // namespace zm::cli
