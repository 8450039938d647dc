// The records every kind of media hands over the same way: a frame read, what a source holds
// once opened, and what an output could not keep once committed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pictures/Picture.h"
#include "cli/video/RawFrames.h"
#include "emulator/World.h"

namespace zm::cli {

// A frame in a host world, with what its file held.
struct SourceFrame {
    std::unique_ptr<World> world;
    Picture like;                   // the file's description; no pixels
    std::optional<FrameTime> time;  // a video frame's, as the video times it
    bool lost = false;              // a video frame that could not be decoded, without a world
};

// What a source holds: the frames to render, in order, their size and the depth that keeps them.
struct SourceShape {
    std::vector<int> frames;
    int width = 0, height = 0, naturalDepth = 8;
};

// What an output could not keep of what it was given, found as it was written.
struct OutputLosses {
    // A line for the user each, in the order they were found.
    std::vector<std::string> warnings;
    // Frames of the source's audio that were damaged and left out, for the line that counts
    // what a damaged source lost ("its audio is damaged: ..."); empty for none.
    std::string damagedAudio;
};

}  // namespace zm::cli
