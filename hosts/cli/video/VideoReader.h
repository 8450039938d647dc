// The frames of a video decoded by the ffmpeg program, each with its time, on a pipe of NUT, so
// that variable frame rates keep every frame's time.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/process/Subprocess.h"
#include "cli/video/NutStream.h"
#include "cli/video/RawFrames.h"
#include "emulator/World.h"

namespace zm::cli {

// Decodes the frames of a video straight into host worlds, each with its time: 8-bit worlds take
// ffmpeg's ARGB rows as they come, deeper worlds go through 16-bit RGBA.
class VideoReader {
public:
    // Starts decoding, with decoder unless it is empty; eightBit when the worlds to fill are
    // 8-bit.
    VideoReader(const std::string& path, bool eightBit, const std::string& decoder = "");
    bool eightBit() const { return eightBit_; }
    // Fills world (of the video's size) with the next frame; false after the last. Throws
    // std::runtime_error when decoding fails.
    bool Next(World& world);
    // The time of the frame Next filled.
    FrameTime time() const { return {stream_.pts(), stream_.video().timeBase}; }
    // The errors ffmpeg's decoder has reported so far and gone on after: damage it concealed
    // in the frames it gave, or frames it could not make.
    long DecodeErrors() const;

private:
    bool NextFrame(World& world);
    // Why decoding failed, ffmpeg having ended with status: its own complaint when it failed
    // and its stream ended early or between frames (error null), else what is wrong with the
    // stream.
    std::runtime_error Failure(const NutError* error, int status);

    std::string path_;
    bool eightBit_;
    std::unique_ptr<Subprocess> decoder_;
    NutReader stream_;
    std::vector<iovec> rows_;     // an 8-bit frame's rows, read into in place
    std::vector<uint16_t> band_;  // 16-bit RGBA rows of a deep frame, before conversion
};

}  // namespace zm::cli
