// Video files through the ffmpeg program: frames decoded to raw RGBA with their times on a pipe,
// and encoded from raw RGBA with their times on a pipe, with the audio of a source video copied.
// The pipes carry NUT, so that variable frame rates keep every frame's time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/process/Subprocess.h"
#include "cli/video/FrameRate.h"
#include "cli/video/NutStream.h"
#include "cli/video/VideoCodecs.h"
#include "emulator/World.h"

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

// Whether the name's extension is one of the usual video containers.
bool IsVideoFileName(const std::string& path);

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

// When a frame is shown: pts steps of its stream's time base.
struct FrameTime {
    int64_t pts = 0;
    StreamTimeBase timeBase;
};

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
};

// The ffmpeg command that encodes the frames of target, coming as NUT on its standard input,
// into path in the container formatPath names, and what it makes of them. Throws
// std::invalid_argument when the container or codec cannot take what target asks.
std::vector<std::string> EncoderArguments(const std::string& path, const std::string& formatPath,
                                          const VideoTarget& target, EncoderPlan& plan);

// Encodes host worlds into a video through ffmpeg.
class VideoWriter {
public:
    // Encodes to path in the container formatPath's extension names.
    VideoWriter(const std::string& path, const std::string& formatPath, const VideoTarget& target);
    ~VideoWriter();
    // Frames come in the order they are shown, all in the first one's time base.
    void Write(const World& world, const FrameTime& time);
    // Ends the stream; throws std::runtime_error when ffmpeg failed or the file holds fewer
    // frames than were sent. sourceDamaged: the source video is damaged, and the complaints
    // ffmpeg makes of it while copying its audio do not fail an encoding that succeeded.
    void Finish(bool sourceDamaged);
    // Whether the container cannot hold the alpha the frames carry.
    bool droppedAlpha() const { return droppedAlpha_; }
    // After Finish: how many of the source's audio streams came out empty and were left out,
    // the frames lasting less than a packet of them (a copy takes whole packets).
    long droppedAudio() const { return droppedAudio_; }
    // After Finish: whether frames of the source's audio were damaged, and left out.
    bool damagedAudio() const { return damagedAudio_; }
    // After Finish: the codec that holds fewer bits per channel than the source's ("MPEG-2",
    // "VP9 with alpha"); empty when it holds as many.
    const std::string& shallower() const { return shallower_; }
    const EncoderPlan& plan() const { return plan_; }

private:
    // The encoder's last complaint, naming the final file rather than the temporary one.
    std::string Complaint() const;
    void Send(const std::vector<iovec>& parts);

    std::string path_;
    std::string formatPath_;
    VideoTarget target_;
    EncoderPlan plan_;
    long frames_ = 0;  // sent to the encoder
    int64_t firstPts_ = 0, lastPts_ = 0;
    StreamTimeBase timeBase_;
    bool droppedAlpha_ = false;
    long droppedAudio_ = 0;
    bool damagedAudio_ = false;
    std::string shallower_;
    std::unique_ptr<Subprocess> encoder_;
    std::vector<uint8_t> header_;  // what goes before the next frame's pixels
    std::vector<iovec> rows_;      // an 8-bit frame's rows, written from in place
    std::vector<uint16_t> band_;   // 16-bit RGBA rows of a deep frame, after conversion
};

}  // namespace zm::cli
