// Video files through the ffmpeg program: frames decoded to raw RGBA on a pipe, and encoded
// from raw RGBA on a pipe with the audio of a source video copied.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/FrameRate.h"
#include "cli/Picture.h"
#include "cli/Subprocess.h"

namespace zm::cli {

struct VideoInfo {
    int width = 0;
    int height = 0;
    FrameRate rate{25, 1};
    long frames = 0;
    int rotation = 0;         // degrees the player turns the picture; the frames come upright
    std::string pixelFormat;  // "yuv420p", "rgba64le", ...
    bool deep = false;        // more than 8 bits per channel
    bool hasAlpha = false;
    bool hasAudio = false;
    std::string audioCodec;   // of the first audio stream: "aac", "pcm_s16le", ...
    // As ffprobe names them, empty or "unknown" when not tagged.
    std::string sampleAspect;  // "1:1", "4:3"
    std::string colorRange, colorSpace, colorTransfer, colorPrimaries;
};

// Whether the name's extension is one of the usual video containers.
bool IsVideoFileName(const std::string& path);

// Throws std::runtime_error naming the file when ffprobe cannot read it or finds no video.
VideoInfo ProbeVideo(const std::string& path);

// The packets of the first video stream that the file holds; 0 when it cannot be read.
long CountVideoPackets(const std::string& path);

class VideoReader {
public:
    VideoReader(const std::string& path, const VideoInfo& info);  // info from ProbeVideo
    // The next frame, or nothing after the last; throws std::runtime_error when decoding fails.
    std::optional<Picture> Next();

private:
    std::string path_;
    VideoInfo info_;
    std::unique_ptr<Subprocess> decoder_;
};

class VideoWriter {
public:
    // Encodes to path (in the container formatPath's extension names) at rate frames per
    // second, with 16-bit channels when deep; copies the audio of audioSource when given.
    VideoWriter(const std::string& path, const std::string& formatPath, int width, int height,
                const std::string& rate, bool deep, bool alpha, const std::string& pixelFormat,
                const std::string& audioSource);
    ~VideoWriter();
    void Write(const Picture& frame);
    // Ends the stream; throws std::runtime_error when ffmpeg failed.
    void Finish();

private:
    // The encoder's last complaint, naming the final file rather than the temporary one.
    std::string Complaint() const;

    std::string path_;
    std::string formatPath_;
    int width_, height_;
    bool deep_;
    long frames_ = 0;  // sent to the encoder
    std::unique_ptr<Subprocess> encoder_;
};

}  // namespace zm::cli
