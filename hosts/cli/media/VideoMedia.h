// Video as zmosaic reads and writes it, through the ffmpeg programs: the frames of a video
// decoded as they are asked for, each known by its time; and a video encoded from frames as
// they come, committed once the encoder has finished and what it wrote holds every frame.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/media/MediaRecords.h"
#include "cli/process/AtomicOutput.h"
#include "cli/video/VideoProbe.h"
#include "cli/video/VideoReader.h"
#include "cli/video/VideoWriter.h"
#include "emulator/World.h"

namespace zm::cli {

class InputMedia;

// The frames of a video that frames lists ("0-99", counting from 0; all of them when empty),
// read at depth (8, 16 or 32, 0 for the video's own).
class VideoSource {
public:
    VideoSource(const std::string& path, const std::string& frames, int depth, size_t memoryBudget);
    const SourceShape& shape() const { return shape_; }
    const VideoInfo& info() const { return info_; }
    std::string PathOf(int) const { return path_; }
    // Frame number frame; calls must come in order, at one depth. A frame that could not be
    // decoded comes lost, and is counted in lost().
    SourceFrame Read(int frame, int depth);
    // The frames read that could not be decoded, in order.
    const std::vector<int>& lost() const { return lost_; }
    // The errors the decoder reported and went on after, when the frames read run to the
    // video's end (those of frames before the end of a part cannot be told from the ones the
    // decoder made ahead of it).
    long decodeErrors() const;
    // Takes back the world of a frame read, once nothing needs it, for a later frame to be
    // read into; safe to call while another thread reads.
    void Recycle(std::unique_ptr<World> world);

private:
    // The number of the frame shown at a time the decoder gives.
    long IndexOf(const FrameTime& time);

    std::string path_;
    SourceShape shape_;
    VideoInfo info_;
    std::unique_ptr<VideoReader> reader_;
    struct Decoded {
        std::unique_ptr<World> world;
        FrameTime time;
        long index;
    };
    std::optional<Decoded> held_;  // decoded past a frame that was asked for and lost
    bool decodedAll_ = false;
    long decodedCount_ = 0;
    bool byTime_ = false;
    std::vector<int> lost_;
    std::mutex spareLock_;
    std::vector<std::unique_ptr<World>> spare_;  // worlds taken back
};

// A video of the frames of input. It keeps the frame times of the video they come from, unless
// retime is set or its container or codec cannot keep them: then they are retimed by their
// times to rate (or to the video's own). From pictures, its frames follow each other at rate.
// Its pixels are shown widening times wider than the input's; it is encoded as choice asks.
class VideoSink {
public:
    VideoSink(const std::string& path, const InputMedia& input, const FrameRate& rate, bool retime,
              PF_RationalScale widening, const EncoderChoice& choice);
    // Starts the encoder for frames of this size and depth (8, 16 or 32), unless it runs.
    void Start(A_long width, A_long height, int depth, bool alpha);
    // Frame number frame of the input.
    void Write(int frame, const World& world, const Picture& like, const std::optional<FrameTime>& time);
    // sourceDamaged: the video the frames come from is damaged, and what ffmpeg says of it
    // while copying its audio is no failure of the output.
    OutputLosses Commit(bool sourceDamaged);
    // Lines that tell what the video is encoded as, where it was chosen for the user.
    std::vector<std::string> notes() const;
    std::string PathOf(int) const { return path_; }
    std::string Describe() const { return path_; }
    std::string Kept(size_t) const { return "nothing was written"; }

private:
    std::string path_;
    FrameRate rate_;
    VideoTarget target_;
    std::optional<int64_t> origin_;  // the time at which the video written starts at 0
    int firstFrame_ = 0;             // of a video's frames, the first to render
    // The time from the first frame to render to frame, in steps of timeBase.
    int64_t LeadOf(int frame, const StreamTimeBase& timeBase) const;
    long written_ = 0;
    std::unique_ptr<AtomicOutput> pending_;  // before writer_: outlives it
    std::unique_ptr<VideoWriter> writer_;
};

}  // namespace zm::cli
