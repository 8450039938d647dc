// What ffprobe finds in a video: its size, rate, frame times, codec, colour tags, audio and
// timecode, read from its answers; and when a range of its frames is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/process/Subprocess.h"
#include "cli/video/FrameRate.h"
#include "cli/video/NutStream.h"

namespace zm::cli {

struct VideoInfo {
    std::string path;
    int width = 0;
    int height = 0;
    FrameRate rate{25, 1};  // that its frames' times are steps of
    FrameRate averageRate{25, 1};
    bool variableRate = false;  // its frames do not follow each other at one rate
    long frames = 0;
    long headerFrames = 0;  // the frames the container's header counts, which may be more
    // When each frame is shown, in order, as its decoder times it (steps of timeBase from the
    // start of the file's timeline); empty when its packets carry no times.
    std::vector<int64_t> frameTimes;
    // ffprobe found parts of the file it could not read; frames then counts those its header
    // counts beyond the packets that can be read.
    bool damaged = false;
    StreamTimeBase timeBase;     // of the video stream's packets
    double start = 0;            // seconds at which the file's timeline starts
    double videoStart = 0;       // seconds from the timeline's start to the video's first frame
    int rotation = 0;            // degrees the player turns the picture; the frames come upright
    std::string pixelFormat;     // "yuv420p", "rgba64le", ...
    std::string format;          // ffprobe's name of the container: "mpegts"
    std::string codec, profile;  // as ffprobe names them: "prores", "HQ"
    // Video streams beside the first, cover pictures left out; only the first is rendered.
    int otherVideoStreams = 0;
    // The ffmpeg decoder that gives the frames with all they hold, empty for ffmpeg's own
    // choice: VP8 and VP9 keep alpha in a side stream that only libvpx decodes.
    std::string decoder;
    bool deep = false;  // more than 8 bits per channel
    bool hasAlpha = false;
    bool hasAudio = false;
    std::vector<std::string> audioCodecs;  // of each audio stream in turn: "aac", "pcm_s16le", ...
    std::vector<int> audioChannels;        // of each audio stream in turn; 0 when not known
    bool hasSubtitles = false;
    std::string timecode;          // of the first frame, "01:00:00:00"; empty for none
    std::string unusableTimecode;  // a timecode tag that is none ffmpeg takes, which is left out
    // As ffprobe names them, empty or "unknown" when not tagged.
    std::string sampleAspect;  // "1:1", "4:3"
    std::string colorRange, colorSpace, colorTransfer, colorPrimaries;
};

// Steps of the video's time base from the start of its timeline to the time ffmpeg's decoder
// gives its first frame: ffmpeg counts the frames of a transport or program stream (whose
// times it takes for discontinuous) from the video's own start, and those of any other file
// from the timeline's.
int64_t DecodedOrigin(const VideoInfo& video);

// Whether ffprobe finds a video in the file that is more than a single picture; false when it
// finds none, cannot read the file or is not installed.
bool HoldsMovingVideo(const std::string& path);

// Throws std::runtime_error naming the file when it is not there or ffmpeg and ffprobe are
// not installed.
void CheckVideoInput(const std::string& path);

// Throws std::runtime_error naming the file when ffprobe cannot read it or finds no video.
VideoInfo ProbeVideo(const std::string& path);
// The video that ffprobe's JSON answer about path describes, but for its frame count; throws
// std::runtime_error naming path when the answer cannot be read or holds no video.
VideoInfo ReadProbedVideo(const std::string& path, const std::string& answer);

// The packets of the first video stream that a file holds and shows (an edit list can leave
// some out, which are decoded but never shown), counted by an ffprobe that starts at once, so
// that other work can go on beside it. format names the container for ffprobe, which otherwise
// guesses it from the first bytes (a few frames of MPEG transport stream are too few to tell);
// empty to guess.
class PacketCount {
public:
    explicit PacketCount(const std::string& path, const std::string& format = "");
    ~PacketCount();
    // The count, once ffprobe has gone through the file; 0 when it cannot be read.
    long Shown();
    // After Shown: the times of those packets in order, empty when some carry none; whether
    // ffprobe found parts of the file it could not read.
    const std::vector<int64_t>& times() const { return times_; }
    bool damaged() const { return damaged_; }

private:
    std::unique_ptr<Subprocess> probe_;
    std::vector<int64_t> times_;
    bool damaged_ = false;
};

// When frames first to last of a video are shown, in seconds from the start of its timeline:
// from the times of its packets, the frames being the packets in the order they are shown.
// duration is 0 when the frames run to the end of the video.
struct FrameSpan {
    double start = 0, duration = 0;
};
FrameSpan SpanOfFrames(const VideoInfo& video, long first, long last);

}  // namespace zm::cli
