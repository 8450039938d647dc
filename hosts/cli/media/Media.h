// What zmosaic reads and writes: a single picture, a numbered picture sequence or a video,
// told apart by the name, and an input of a name zmosaic does not know by what ffprobe finds.
// Each kind's reading and writing is its own (PictureMedia, VideoMedia); these choose it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/media/MediaRecords.h"
#include "cli/media/PictureMedia.h"
#include "cli/media/VideoMedia.h"
#include "emulator/Downsample.h"
#include "emulator/World.h"

namespace zm::cli {

enum class MediaKind { Still, Sequence, Video };

MediaKind KindOfName(const std::string& path);
// What an input is: by its name, and a file whose name no picture format has is a video when
// ffprobe finds one in it (.mts, .flv, .y4m, .wmv, ...).
MediaKind KindOfInput(const std::string& path);

// The frames to render, read in order. Opening checks that every frame is there (a sequence
// with a missing frame is refused before anything is rendered).
class InputMedia {
public:
    // frames: a list such as "1001-1100" for sequences and video (video frames count from 0),
    // empty for every frame found; stillFrame is the frame number a single picture stands at;
    // depth the bits per channel the frames will be read at (8, 16 or 32), 0 when it is the
    // input's own.
    // Frames larger than the host's largest world, or whose reading and rendering would take
    // more than memoryBudget bytes, are refused before any is decoded.
    InputMedia(const std::string& path, const std::string& frames, int stillFrame, int depth,
               size_t memoryBudget);

    MediaKind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::vector<int>& frames() const { return frames_; }
    int width() const { return Shape().width; }
    int height() const { return Shape().height; }
    int naturalDepth() const { return Shape().naturalDepth; }
    // What ffprobe found in a video; nullptr for pictures.
    const VideoInfo* video() const;
    // The path of frame number frame (the video's own path for video).
    std::string PathOf(int frame) const;

    using Frame = SourceFrame;
    // Renders only these of the frames (a sequence going on where a run stopped).
    void KeepOnly(std::vector<int> frames) { frames_ = std::move(frames); }
    // Frame frames()[i] at depth (8, 16 or 32); calls must come in order, at one depth. A video
    // frame that could not be decoded comes lost, and is counted in lost().
    Frame Read(size_t i, int depth);
    // The video frames read that could not be decoded, in order.
    const std::vector<int>& lost() const;
    // The errors the video's decoder reported and went on after (VideoSource); 0 for pictures.
    long decodeErrors() const;
    // Takes back the world of a frame read, once nothing needs it, for a later video frame
    // to be read into; safe to call while another thread reads.
    void Recycle(std::unique_ptr<World> world);

private:
    using Source = std::variant<StillSource, SequenceSource, VideoSource>;
    static Source Open(MediaKind kind, const std::string& path, const std::string& frames, int stillFrame,
                       int depth, size_t memoryBudget);
    const SourceShape& Shape() const;

    MediaKind kind_;
    std::string path_;
    Source source_;
    std::vector<int> frames_;
};

// Where the rendered frames go. Files are written under temporary names in the same folder: a
// frame of a sequence appears under its name once it is written whole, a picture or a video
// at Commit, and whatever was not renamed is removed.
class OutputMedia {
public:
    // Throws std::runtime_error when path cannot take input's frames: a still for a
    // sequence, a folder that cannot be written, a name that would overwrite an input frame.
    // A video keeps the frame times of the video it comes from, unless retime is set or its
    // container or codec cannot keep them: then they are retimed by their times to rate (or to
    // the video's own). From pictures, its frames follow each other at rate. The output shows
    // the frames rendered at downsample in the shape of the input's; a video is encoded as
    // choice asks.
    OutputMedia(const std::string& path, const InputMedia& input, const FrameRate& rate, bool retime,
                const DownsampleFactors& downsample, const EncoderChoice& choice);

    // Video: starts the encoder for frames of this size and depth (8, 16 or 32) before the
    // first is written, so that it is ready when the first frame comes. Write starts it
    // otherwise.
    void StartVideo(A_long width, A_long height, int depth, bool alpha);
    // Writes the world rendered for frame, as a file like the input's (like), at the time the
    // input gave it (time).
    void Write(int frame, const World& world, const Picture& like, const std::optional<FrameTime>& time);
    // Puts what was written in place; returns what the output could not keep. sourceDamaged:
    // the video the frames come from is damaged, and what ffmpeg says of it while copying its
    // audio is no failure of the output.
    OutputLosses Commit(bool sourceDamaged);
    // The names written, for a message.
    std::string Describe() const;
    // Lines that tell what a video is encoded as, where it was chosen for the user.
    std::vector<std::string> notes() const;
    MediaKind kind() const { return kind_; }
    // The file of frame (the output's one name for a picture).
    std::string PathOf(int frame) const;
    // Whether something is there under the name of frame.
    bool Exists(int frame) const;
    // Removes the temporary files that ended runs left in the output folder; returns how many.
    int RemoveLeftovers() const;
    // Whether the output file of frame is there already as a whole picture of width x height.
    bool IsWhole(int frame, A_long width, A_long height) const;
    // What the frames written leave behind should the run stop now, for its last line: "15 of 20
    // frames were written and are kept (...)", or "nothing was written".
    std::string Kept(size_t total) const;

private:
    using Sink = std::variant<StillSink, SequenceSink, VideoSink>;
    static Sink Open(MediaKind kind, const std::string& path, const InputMedia& input, const FrameRate& rate,
                     bool retime, const DownsampleFactors& downsample, const EncoderChoice& choice);

    MediaKind kind_;
    std::string path_;
    std::string folder_;  // a name in the output folder
    Sink sink_;
};

}  // namespace zm::cli
