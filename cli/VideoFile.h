// Video files through the ffmpeg program: frames decoded to raw RGBA on a pipe, and encoded
// from raw RGBA on a pipe with the audio of a source video copied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/FrameRate.h"
#include "cli/Subprocess.h"
#include "emulator/World.h"

namespace zm::cli {

struct VideoInfo {
    std::string path;
    int width = 0;
    int height = 0;
    FrameRate rate{25, 1};
    long frames = 0;
    int rotation = 0;         // degrees the player turns the picture; the frames come upright
    std::string pixelFormat;  // "yuv420p", "rgba64le", ...
    bool deep = false;        // more than 8 bits per channel
    bool hasAlpha = false;
    bool hasAudio = false;
    std::string audioCodec;  // of the first audio stream: "aac", "pcm_s16le", ...
    // As ffprobe names them, empty or "unknown" when not tagged.
    std::string sampleAspect;  // "1:1", "4:3"
    std::string colorRange, colorSpace, colorTransfer, colorPrimaries;
};

// Whether the name's extension is one of the usual video containers.
bool IsVideoFileName(const std::string& path);

// Throws std::runtime_error naming the file when it is not there or ffmpeg and ffprobe are
// not installed.
void CheckVideoInput(const std::string& path);

// Throws std::runtime_error naming the file when ffprobe cannot read it or finds no video.
VideoInfo ProbeVideo(const std::string& path);

// The packets of the first video stream that the file holds; 0 when it cannot be read.
long CountVideoPackets(const std::string& path);

// Decodes the frames of a video straight into host worlds: 8-bit worlds take ffmpeg's ARGB
// rows as they come, deeper worlds go through 16-bit RGBA.
class VideoReader {
public:
    // Starts decoding; eightBit when the worlds to fill are 8-bit.
    VideoReader(const std::string& path, bool eightBit);
    bool eightBit() const { return eightBit_; }
    // Fills world (of the video's size) with the next frame; false after the last. Throws
    // std::runtime_error when decoding fails.
    bool Next(World& world);

private:
    // Reads size bytes into parts; false when the video ended before them, which only a
    // frame's start may do.
    bool Fill(const std::vector<iovec>& parts, size_t size, bool frameStart);

    std::string path_;
    bool eightBit_;
    std::unique_ptr<Subprocess> decoder_;
    std::vector<iovec> rows_;     // an 8-bit frame's rows, read into in place
    std::vector<uint16_t> band_;  // 16-bit RGBA rows of a deep frame, before conversion
};

// What a video is encoded as.
struct VideoTarget {
    int width = 0, height = 0;
    FrameRate rate;
    bool eightBit = true;  // 8-bit frames, else 16-bit
    bool alpha = false;    // the frames carry alpha worth keeping
    // The video the frames come from, whose pixel format, colour tags, aspect and audio are
    // carried; nothing for a sequence.
    const VideoInfo* source = nullptr;
    // The seconds of the source's audio that go with the frames; duration 0 for all of it.
    double audioStart = 0, audioDuration = 0;
};

// Encodes host worlds into a video through ffmpeg.
class VideoWriter {
public:
    // Encodes to path in the container formatPath's extension names.
    VideoWriter(const std::string& path, const std::string& formatPath, const VideoTarget& target);
    ~VideoWriter();
    void Write(const World& world);
    // Ends the stream; throws std::runtime_error when ffmpeg failed or the file holds fewer
    // frames than were sent.
    void Finish();
    // Whether the container cannot hold the alpha the frames carry.
    bool droppedAlpha() const { return droppedAlpha_; }

private:
    // The encoder's last complaint, naming the final file rather than the temporary one.
    std::string Complaint() const;
    void Send(const std::vector<iovec>& parts);

    std::string path_;
    std::string formatPath_;
    VideoTarget target_;
    long frames_ = 0;  // sent to the encoder
    bool droppedAlpha_ = false;
    std::unique_ptr<Subprocess> encoder_;
    std::vector<iovec> rows_;     // an 8-bit frame's rows, written from in place
    std::vector<uint16_t> band_;  // 16-bit RGBA rows of a deep frame, after conversion
};

}  // namespace zm::cli
