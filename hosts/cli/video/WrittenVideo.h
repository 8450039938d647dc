// The checks of a video once ffmpeg has written it: that it holds every frame sent, and what
// of the source it could not keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/video/EncoderArguments.h"
#include "cli/video/NutStream.h"

namespace zm::cli {

// The frames sent to the encoder: how many, and the times of the first and the last.
struct SentFrames {
    long count = 0;
    int64_t firstPts = 0, lastPts = 0;
    StreamTimeBase timeBase;
};

// Reads back the video ffmpeg wrote at path for target as plan says; throws std::runtime_error
// naming formatPath when it holds fewer or more frames than were sent (or retimed to) or cannot
// be read. Returns lines that tell what of its source it left out: audio streams that came out
// empty, the frames lasting less than a packet of them (a copy takes whole packets); bits of a
// deeper source that its codec holds no more of.
std::vector<std::string> CheckWrittenVideo(const std::string& path, const std::string& formatPath,
                                           const VideoTarget& target, const EncoderPlan& plan,
                                           const SentFrames& sent);

}  // namespace zm::cli
